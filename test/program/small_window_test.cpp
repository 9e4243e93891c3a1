// A window smaller than the quiz's screens: a centred notice asks for a
// larger one, nothing typed meanwhile is read, and a resize brings the screen
// back as it was.
#include <gtest/gtest.h>
#include <signal.h>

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

    const unsigned long long atNotice = pty.WrittenAtLastWait();
    pty.Resize(24, 80);  // row 25 is never written, so 24 rows are enough
    // The repaint follows the signal; nothing typed tells when it is done,
    // but the key wait the program goes back to after it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((pty.WrittenAtLastWait() <= atNotice || pty.LastWaitTold() == 'D') &&
           std::chrono::steady_clock::now() < deadline) {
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

namespace mvz::testing {
namespace {

// Leaving while the notice shows (Ctrl-C, SIGTERM, SIGHUP): the small window
// is cleared, nothing of the 80x25 frame is drawn into it, and what is left
// to read stands at the start of a line on the terminal's own screen.
// With background-colour erase or without, the notice paints its window's
// cells instead of erasing them.
TEST(SmallWindow, LeavingAtTheNoticeLeavesOnAFreshLine) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  const struct {
    const char* what;
    const char* keys;
    int signal;
    int exitStatus;
    const char* lastWords;
  } ways[] = {
      {"Ctrl-C", "\x03", 0, 255, "^C"},
      {"SIGTERM", "", SIGTERM, -1, ""},
      {"SIGHUP", "", SIGHUP, -1, ""},
  };
  for (const char* term : {"TERM=xterm-256color", "TERM=screen"}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(term) + ", " + way.what);
      DataDirectory dir;
      PtySession pty(dir.Path(), {term});
      ASSERT_TRUE(pty.WaitUntilWaiting());
      const std::size_t before = pty.Output().size();
      pty.Resize(20, 60);
      ASSERT_TRUE(pty.WaitForOutput("(now 60 x 20)"));  // the tests' C locale: in English
      ASSERT_TRUE(pty.WaitUntilWaiting());
      const std::size_t noticeEnd = pty.Output().size();
      const std::string notice = pty.Output().substr(before);
      // A terminal is painted, never erased whole, bce or not.
      EXPECT_EQ(notice.find("\x1b[2J"), std::string::npos);
      for (int row = 1; row <= 20; ++row) {
        for (int column = 1; column <= 60; ++column) {
          ASSERT_TRUE(pty.Screen().BlackBackground(column, row)) << column << "," << row;
        }
      }

      pty.Type(way.keys);
      if (way.signal != 0) pty.Signal(way.signal);
      const Finished end = pty.WaitForExit();
      EXPECT_EQ(end.exitStatus, way.exitStatus);
      EXPECT_EQ(end.signal, way.signal);
      const std::string after = pty.Output().substr(noticeEnd);
      EXPECT_EQ(after.find("MERVALOZ"), std::string::npos) << "no frame drawn into the small window";
      EXPECT_EQ(after.find("Digite"), std::string::npos);
      EXPECT_EQ(pty.Screen().TrimmedRow(1), way.lastWords) << pty.Screen().Dump();
      for (int row = 2; row <= 25; ++row) EXPECT_EQ(pty.Screen().TrimmedRow(row), "") << pty.Screen().Dump();
      EXPECT_EQ(pty.Screen().CursorColumn(), 1);
      EXPECT_EQ(pty.Screen().CursorRow(), *way.lastWords == '\0' ? 1 : 2);
      EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
    }
  }
}

}  // namespace
}  // namespace mvz::testing
