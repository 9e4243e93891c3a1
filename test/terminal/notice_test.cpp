// The notices a wait shows, as a terminal of the window's size shows them:
// on the last row the candidate sees, each character in the cells it takes
// (accented letters one, wide ones two), cut short of the last column, and
// nothing of them left once they are taken away.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "mvz/terminal/console.hpp"
#include "mvz/terminal/window_size.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"
#include "vt_screen.hpp"

namespace mvz::testing {
namespace {

// A terminal window of a given size that keeps what it was sent.
class WindowOutput : public terminal::OutputSink {
 public:
  explicit WindowOutput(terminal::WindowSize size) : size_(size) {}
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  [[nodiscard]] std::optional<terminal::WindowSize> Size() const override { return size_; }
  [[nodiscard]] const std::string& Bytes() const { return bytes_; }

 private:
  terminal::WindowSize size_;
  std::string bytes_;
};

// "The ranking is busy..." as Portuguese writes it: 54 characters, 59 bytes.
constexpr std::string_view Accented = "O ranking está ocupado: o próximo teste o atualizará já.";
constexpr std::string_view Shorter = "Aguardando a impressão…";

struct Window {
  int columns;
  int rows;
};

class NoticeIn : public ::testing::TestWithParam<Window> {
 protected:
  NoticeIn() : output_({GetParam().columns, GetParam().rows}), console_(keys_, output_) {
    screen_.Resize(GetParam().rows, GetParam().columns);
  }
  // The terminal after all the console has sent so far.
  const VtScreen& Shown() {
    screen_.Feed(output_.Bytes().substr(fed_));
    fed_ = output_.Bytes().size();
    return screen_;
  }
  [[nodiscard]] int LastRow() const { return std::min(GetParam().rows, 25); }

  terminal::ScriptKeyInput keys_{""};
  WindowOutput output_;
  terminal::Console console_;
  VtScreen screen_;
  std::size_t fed_ = 0;
};

TEST_P(NoticeIn, TakesTheLastRowSeenCellByCellAndLeavesNothingBehind) {
  console_.ClearScreen();
  console_.MoveCursor(1, LastRow());
  console_.WriteText("what the row held");
  console_.MoveCursor(5, 3);
  console_.Flush();

  console_.ShowNotice(Accented);
  const std::u32string cells = U"O ranking está ocupado: o próximo teste o atualizará já.";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::string expected;
    terminal::AppendUtf8(expected, cells[i]);
    EXPECT_EQ(Shown().Text(static_cast<int>(i) + 1, LastRow(), 1), expected) << "column " << i + 1;
  }
  EXPECT_EQ(Shown().TrimmedRow(LastRow()), Accented) << "nothing of the row's own text between or after";
  EXPECT_EQ(Shown().Colour(1, LastRow()), 7);

  // A shorter notice after it: nothing of the longer one is left.
  console_.HideNotice();
  EXPECT_EQ(Shown().TrimmedRow(LastRow()), "what the row held");
  console_.ShowNotice(Shorter);
  EXPECT_EQ(Shown().TrimmedRow(LastRow()), Shorter);
  console_.HideNotice();
  EXPECT_EQ(Shown().TrimmedRow(LastRow()), "what the row held");
  EXPECT_EQ(Shown().CursorColumn(), 5);
  EXPECT_EQ(Shown().CursorRow(), 3);
}

TEST_P(NoticeIn, IsCutInCellsShortOfTheLastColumn) {
  console_.ClearScreen();
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      // 100 accented letters of two bytes each: 79 of them.
      {[] { std::string s; for (int i = 0; i < 100; ++i) s += "é"; return s; }(),
       [] { std::string s; for (int i = 0; i < 79; ++i) s += "é"; return s; }()},
      // Two cells each: 39 fit in 79 cells, the 40th would reach column 80.
      {[] { std::string s; for (int i = 0; i < 45; ++i) s += "漢"; return s; }(),
       [] { std::string s; for (int i = 0; i < 39; ++i) s += "漢"; return s; }()},
      // A combining accent takes no cell of its own.
      {[] { std::string s; for (int i = 0; i < 90; ++i) s += "e\xcc\x81"; return s; }(),
       [] { std::string s; for (int i = 0; i < 79; ++i) s += "e\xcc\x81"; return s; }()},
  };
  for (const auto& c : cases) {
    console_.ShowNotice(c.text);
    EXPECT_EQ(Shown().TrimmedRow(LastRow()), c.shown);
    EXPECT_EQ(Shown().Text(80, LastRow(), 1), " ") << "the last column stays free";
    console_.HideNotice();
    EXPECT_EQ(Shown().TrimmedRow(LastRow()), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, NoticeIn, ::testing::Values(Window{80, 25}, Window{80, 24}, Window{100, 40}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// The request for a larger window, centred by the cells its lines take.
TEST(SmallWindowText, IsCentredAndCutInCells) {
  const std::string_view lines[] = {"JANELA PEQUENA DEMAIS", "Aumente a janela para 80 × 24 ou mais, já.",
                                    "(agora 60 × 20)"};
  for (const terminal::WindowSize size : {terminal::WindowSize{60, 20}, terminal::WindowSize{80, 24},
                                          terminal::WindowSize{30, 10}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    VtScreen screen;
    screen.Resize(size.rows, size.columns);
    screen.Feed(terminal::CentredInWindow(size, lines, true, terminal::CharacterSet::Utf8));
    const int first = (size.rows - 3) / 2 + 1;
    // Cells: 21, 42 (the "×" and the "á" one each), 15.
    const int widths[] = {21, 42, 15};
    for (int i = 0; i < 3; ++i) {
      const int shown = std::min(widths[i], size.columns);
      const int column = (size.columns - shown) / 2 + 1;
      const std::string row = screen.TrimmedRow(first + i);
      EXPECT_EQ(row.find_first_not_of(' '), static_cast<std::size_t>(column - 1)) << row;
      if (widths[i] <= size.columns) {
        EXPECT_EQ(row.substr(static_cast<std::size_t>(column - 1)), lines[i]);
      }
    }
  }
  // Cut at 30 cells, not 30 bytes: "Aumente a janela para 80 × 24 " is 30
  // cells and 31 bytes.
  VtScreen narrow;
  narrow.Resize(10, 30);
  narrow.Feed(terminal::CentredInWindow({30, 10}, lines, true, terminal::CharacterSet::Utf8));
  EXPECT_EQ(narrow.Row(5), "Aumente a janela para 80 × 24 ");
}

}  // namespace
}  // namespace mvz::testing
