// A window smaller than the quiz's screens: a centred notice asks for a
// larger one, nothing typed meanwhile is read, and a resize brings the screen
// back as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "compiled_locale.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

struct SmallWindow {
  const char* what;
  const char* locale;  // "" for the tests' own C.UTF-8
  int rows;
  int columns;
  int noticeRow;      // the first of the notice's three rows, centred
  int titleColumn;    // where the title starts, centred
  const char* title;
  const char* advice;  // the second row
  const char* size;    // how the notice gives the window's size
};

// The notice is the program's own text, in the language of the locale.
TEST(SmallWindow, NoticeUntilResizedThenTheScreenComesBackAndTheRunGoesOn) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  const SmallWindow cases[] = {
      {"too few rows", "", 20, 80, 9, 33, "WINDOW TOO SMALL", "Make the window 80 x 24 or larger.", "(now 80 x 20)"},
      {"too few columns", "", 25, 70, 12, 28, "WINDOW TOO SMALL", "Make the window 80 x 24 or larger.",
       "(now 70 x 25)"},
      {"too few rows, in Portuguese", "pt_BR.UTF-8", 20, 80, 9, 30, "JANELA PEQUENA DEMAIS",
       "Aumente a janela para 80 x 24 ou mais.", "(agora 80 x 20)"},
      {"too few columns, in Portuguese", "pt_BR.UTF-8", 25, 70, 12, 25, "JANELA PEQUENA DEMAIS",
       "Aumente a janela para 80 x 24 ou mais.", "(agora 70 x 25)"},
  };
  for (const SmallWindow& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    std::optional<CompiledLocale> locale;
    if (*c.locale != '\0') locale.emplace(c.locale);
    PtySession pty(dir.Path(), locale ? locale->Environment() : std::vector<std::string>{});
    const int titleLength = static_cast<int>(std::string_view(c.title).size());
    ASSERT_TRUE(pty.WaitUntilWaiting());
    pty.Resize(c.rows, c.columns);
    ASSERT_TRUE(pty.WaitForOutput(c.size)) << pty.Screen().Dump();
    ASSERT_TRUE(pty.WaitUntilWaiting());
    EXPECT_EQ(pty.Screen().Text(c.titleColumn, c.noticeRow, titleLength), c.title) << pty.Screen().Dump();
    EXPECT_EQ(pty.Screen().Colour(c.titleColumn, c.noticeRow), 15);
    EXPECT_NE(pty.Screen().Row(c.noticeRow + 1).find(c.advice), std::string::npos) << pty.Screen().Dump();
    EXPECT_EQ(pty.Screen().TrimmedRow(2), "") << "the quiz's screen is not shown meanwhile";

    // Typed while the notice shows: not read as the choice.
    pty.Type("2\r");
    ASSERT_TRUE(pty.WaitUntilWaiting());
    EXPECT_EQ(pty.Screen().Text(c.titleColumn, c.noticeRow, titleLength), c.title);

    pty.Resize(24, 80);  // row 25 is never written, so 24 rows are enough
    // The repaint follows the signal; nothing typed tells when it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pty.Screen().Text(13, 2, 8) != "MERVALOZ" && std::chrono::steady_clock::now() < deadline) {
      ASSERT_TRUE(pty.WaitUntilWaiting());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pty.Screen().Text(13, 2, 8), "MERVALOZ") << pty.Screen().Dump();
    EXPECT_EQ(pty.Screen().Colour(13, 2), 15);
    EXPECT_EQ(pty.Screen().TrimmedRow(22), "      Digite o numero :");
    EXPECT_EQ(pty.Screen().CursorColumn(), 25);

    pty.Type("3\r");  // had the 2 been read, the test would have begun
    ASSERT_TRUE(pty.WaitUntilWaiting());
    EXPECT_EQ(pty.Screen().Text(35, 19, 7), "WARNING");
    pty.Type("x\r");
    EXPECT_EQ(pty.WaitForExit().exitStatus, 0);
  }
}

}  // namespace
}  // namespace mvz::testing
