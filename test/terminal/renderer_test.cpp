// The terminal must show exactly what the screen model holds, after any mix
// of writes, moves, clears, scrolls and erases, flush after flush.
#include <gtest/gtest.h>

#include <random>

#include "scripted_console.hpp"
#include "terminal/renderer.hpp"
#include "terminal/utf8.hpp"

namespace mvz::terminal {
namespace {

void ExpectTerminalShowsModel(const testing::VtScreen& shown, const Screen& model, int step) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = model.At(column, row);
      std::string expected;
      AppendUtf8(expected, cell.character);
      ASSERT_EQ(shown.Text(column, row, 1), expected) << "step " << step << " column " << column << " row " << row;
      if (cell.character != U' ') {
        ASSERT_EQ(shown.Colour(column, row), static_cast<int>(cell.colour)) << "step " << step;
      }
      ASSERT_TRUE(shown.BlackBackground(column, row)) << "step " << step;
    }
  }
  ASSERT_EQ(shown.CursorColumn(), model.Cursor().column) << "step " << step;
  ASSERT_EQ(shown.CursorRow(), model.Cursor().row) << "step " << step;
}

TEST(Renderer, TerminalAlwaysShowsTheModel) {
  std::mt19937 random(2026);
  Screen model;
  Renderer renderer;
  testing::VtScreen terminal;
  const std::u32string letters = U"abcXYZ 019 \u00c3\u00e7";
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 10) {
      case 0: model.Clear(); break;
      case 1: model.MoveCursor(static_cast<int>(random() % 82), static_cast<int>(random() % 27)); break;
      case 2: model.SetColour(static_cast<Colour>(random() % 16)); break;
      case 3: model.NewLine(); break;
      case 4: model.EraseBack(); break;
      default: model.Put(letters[random() % letters.size()]); break;
    }
    if (random() % 7 == 0) renderer.Invalidate();  // as after a suspend
    if (random() % 3 == 0) {
      terminal.Feed(renderer.Render(model));
      ExpectTerminalShowsModel(terminal, model, step);
    }
  }
  EXPECT_GT(model.ScrollCount(), 0u) << "the walk must have scrolled";
  EXPECT_EQ(terminal.Scrolls(), 0) << "the terminal itself never scrolls";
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
