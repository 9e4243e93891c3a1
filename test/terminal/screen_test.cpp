#include "terminal/screen.hpp"

#include <gtest/gtest.h>

namespace mvz::terminal {
namespace {

void PutText(Screen& screen, std::u32string_view text) {
  for (char32_t c : text) screen.Put(c);
}

TEST(Screen, WritingColumn80MovesStraightToTheNextRow) {
  Screen screen;
  PutText(screen, std::u32string(79, U'a'));
  EXPECT_EQ(screen.Cursor(), (Position{80, 1}));
  screen.Put(U'z');
  EXPECT_EQ(screen.At(80, 1).character, U'z');
  EXPECT_EQ(screen.Cursor(), (Position{1, 2}));
  screen.Put(U'b');
  EXPECT_EQ(screen.At(1, 2).character, U'b');
}

TEST(Screen, PassingRow25ScrollsOnlyTheScreen) {
  Screen screen;
  screen.SetColour(Colour::Yellow);
  screen.Put(U'1');
  for (int row = 1; row < 25; ++row) screen.NewLine();
  screen.Put(U'L');
  EXPECT_EQ(screen.ScrollCount(), 0u);
  screen.NewLine();
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_EQ(screen.Cursor(), (Position{1, 25}));
  EXPECT_EQ(screen.At(1, 24).character, U'L');
  EXPECT_EQ(screen.At(1, 24).colour, Colour::Yellow);
  EXPECT_EQ(screen.At(1, 25).character, U' ');
  EXPECT_EQ(screen.At(1, 1).character, U' ') << "row 1 scrolled away";
}

TEST(Screen, WritingThe2000thCellScrolls) {
  Screen screen;
  screen.MoveCursor(80, 25);
  screen.Put(U'x');
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_EQ(screen.At(80, 24).character, U'x');
  EXPECT_EQ(screen.Cursor(), (Position{1, 25}));
}

TEST(Screen, MoveCursorOffTheScreenIsIgnored) {
  Screen screen;
  screen.MoveCursor(33, 12);
  const Position off[] = {{0, 12}, {81, 12}, {33, 0}, {33, 26}, {-1, -1}};
  for (const Position p : off) {
    screen.MoveCursor(p.column, p.row);
    EXPECT_EQ(screen.Cursor(), (Position{33, 12}));
  }
  screen.MoveCursor(80, 25);
  EXPECT_EQ(screen.Cursor(), (Position{80, 25}));
}

TEST(Screen, EraseBackCrossesTheWrap) {
  Screen screen;
  screen.MoveCursor(80, 3);
  screen.Put(U'q');
  ASSERT_EQ(screen.Cursor(), (Position{1, 4}));
  screen.EraseBack();
  EXPECT_EQ(screen.Cursor(), (Position{80, 3}));
  EXPECT_EQ(screen.At(80, 3).character, U' ');
}

TEST(Screen, ClearBlanksAndHomes) {
  Screen screen;
  screen.MoveCursor(10, 10);
  screen.Put(U'x');
  screen.Clear();
  EXPECT_EQ(screen.Cursor(), (Position{1, 1}));
  EXPECT_EQ(screen.At(10, 10).character, U' ');
}

}  // namespace
}  // namespace mvz::terminal
