// The terminal must show exactly what the screen model holds, after any mix
// of writes, moves, clears, scrolls and erases, flush after flush.
#include <gtest/gtest.h>

#include <random>

#include "mvz/terminal/renderer.hpp"
#include "mvz/terminal/utf8.hpp"
#include "scripted_console.hpp"

namespace mvz::terminal {
namespace {

void ExpectTerminalShowsModel(const testing::VtScreen& shown, const Screen& model, int step) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = model.At(column, row);
      std::string expected;  // a right half shows nothing of its own
      if (cell.character != RightHalf) AppendUtf8(expected, cell.character);
      for (char32_t mark : cell.marks) {
        if (mark != 0) AppendUtf8(expected, mark);
      }
      ASSERT_EQ(shown.Text(column, row, 1), expected) << "step " << step << " column " << column << " row " << row;
      if (cell.character != U' ' && cell.character != RightHalf) {
        ASSERT_EQ(shown.Colour(column, row), static_cast<int>(cell.colour)) << "step " << step;
      }
      ASSERT_TRUE(shown.BlackBackground(column, row)) << "step " << step;
    }
  }
  ASSERT_EQ(shown.CursorColumn(), model.Cursor().column) << "step " << step;
  ASSERT_EQ(shown.CursorRow(), model.Cursor().row) << "step " << step;
}

// Where the whole display may be erased (output that is no terminal) and
// where it may not (every terminal: screen_clearing.hpp), cleared cells then
// painted one by one: the terminal shows the model after every frame.
TEST(Renderer, TerminalAlwaysShowsTheModel) {
  for (const bool erases : {true, false}) {
    SCOPED_TRACE(erases ? "the display erased" : "every cell painted");
    std::mt19937 random(2026);
    Screen model;
    Renderer renderer(CharacterSet::Utf8, erases);
    testing::VtScreen terminal;
    std::string sent;
    const std::u32string letters = U"abcXYZ 019 \u00c3\u00e7";
    const std::u32string wide = U"\u4e2d\u65e5\uac00";  // two CJK characters, a Hangul syllable
    const std::u32string marks = U"\u0301\u0323";
    for (int step = 0; step < 4000; ++step) {
      switch (random() % 13) {
        case 0: model.Clear(); break;
        case 1: model.MoveCursor(static_cast<int>(random() % 82), static_cast<int>(random() % 27)); break;
        case 2: model.SetColour(static_cast<Colour>(random() % 16)); break;
        case 3: model.NewLine(); break;
        case 4: model.EraseBack(); break;
        case 5:
        case 6: model.PutWide(wide[random() % wide.size()]); break;
        case 7: model.AddMark(marks[random() % marks.size()]); break;
        default: model.Put(letters[random() % letters.size()]); break;
      }
      if (random() % 7 == 0) renderer.Invalidate();  // as after a suspend
      if (random() % 3 == 0) {
        const std::string bytes = renderer.Render(model);
        sent += bytes;
        terminal.Feed(bytes);
        ExpectTerminalShowsModel(terminal, model, step);
      }
    }
    EXPECT_GT(model.ScrollCount(), 0u) << "the walk must have scrolled";
    EXPECT_EQ(terminal.Scrolls(), 0) << "the terminal itself never scrolls";
    EXPECT_EQ(sent.find("\x1b[2J") != std::string::npos, erases);
    EXPECT_EQ(sent.find("\x1b[K"), std::string::npos);
  }
}

// A window of 24 rows: the blanks of row 25 are never painted (the cursor
// would land on row 24), what row 25 holds is.
TEST(Renderer, BlanksOfARowTheWindowLacksAreLeftAlone) {
  for (const bool erases : {true, false}) {
    Screen model;
    model.MoveCursor(1, 24);
    model.Put(U'a');
    model.MoveCursor(5, 25);
    model.Put(U'b');
    Renderer renderer(CharacterSet::Utf8, erases);
    const std::string frame = renderer.Render(model, 24);
    EXPECT_NE(frame.find("\x1b[24;1H"), std::string::npos) << erases;
    EXPECT_NE(frame.find("\x1b[25;5Hb"), std::string::npos) << erases;
    EXPECT_EQ(frame.find("\x1b[25;1H"), std::string::npos) << erases;
    EXPECT_EQ(frame.find("\x1b[25;6H"), std::string::npos) << erases;
  }
}

TEST(Renderer, NothingChangedSendsNothing) {
  Screen model;
  Renderer renderer;
  model.Put(U'x');
  EXPECT_FALSE(renderer.Render(model).empty());
  EXPECT_TRUE(renderer.Render(model).empty());
}

}  // namespace
}  // namespace mvz::terminal
