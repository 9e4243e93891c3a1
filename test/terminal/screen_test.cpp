/*
 * Checks the screen model alone, with no terminal behind it: an 80 by 25 grid whose columns and
 * rows count from 1. Each test writes to a new Screen and then reads back cells, cursor and scroll
 * count. A write leaves the cursor just past the character, already wrapped or scrolled if need
 * be, so EraseBack and AddMark have to look backwards for the cell they act on, across a row end
 * or a wide character's right half.
 */
#include "mvz/terminal/screen.hpp"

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
  // The wrap happens with this write, not with the next character as on many terminals, so column
  // 80 is never where the cursor rests after a write.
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
  // 24 new lines lead from row 1 to row 25, each back to column 1, and nothing scrolls yet. The
  // next one moves the L up to row 24 and leaves the cursor on a blank row 25.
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
  // Filling the bottom right cell wraps past row 25 at once, so the x is found on row 24 and the
  // old row 1 is gone.
  screen.Put(U'x');
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_EQ(screen.At(80, 24).character, U'x');
  EXPECT_EQ(screen.Cursor(), (Position{1, 25}));
}

TEST(Screen, MoveCursorOffTheScreenIsIgnored) {
  Screen screen;
  screen.MoveCursor(33, 12);
  // One step past each edge, then both coordinates negative. The move is refused, not clamped:
  // column 0 leaves the cursor at 33, not at 1.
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

namespace mvz::terminal {
namespace {

TEST(Screen, AWideCharacterTakesTwoCells) {
  Screen screen;
  screen.MoveCursor(10, 1);
  EXPECT_FALSE(screen.PutWide(U'\u4e2d'));
  EXPECT_EQ(screen.At(10, 1).character, U'\u4e2d');
  EXPECT_TRUE(screen.At(10, 1).wide);
  EXPECT_EQ(screen.At(11, 1).character, RightHalf);
  EXPECT_EQ(screen.Cursor(), (Position{12, 1}));
  // In column 79 it ends the row; in column 80 it does not fit and goes on.
  screen.MoveCursor(79, 2);
  EXPECT_FALSE(screen.PutWide(U'\u65e5'));
  EXPECT_EQ(screen.Cursor(), (Position{1, 3}));
  screen.MoveCursor(80, 3);
  // True means the character did not fit: column 80 is left blank and both cells go to the next
  // row. In column 79 it fills the row exactly and the answer is false.
  EXPECT_TRUE(screen.PutWide(U'\u65e5'));
  EXPECT_EQ(screen.At(80, 3).character, U' ');
  EXPECT_EQ(screen.At(1, 4).character, U'\u65e5');
  EXPECT_EQ(screen.Cursor(), (Position{3, 4}));
}

TEST(Screen, WritingOverHalfOfAWideCharacterBlanksTheOtherHalf) {
  const struct {
    const char* what;
    int column;  // written over, with the wide character in columns 5 and 6
    int blanked;
  } cases[] = {{"its left half", 5, 6}, {"its right half", 6, 5}};
  for (const auto& c : cases) {
    Screen screen;
    screen.MoveCursor(5, 1);
    screen.PutWide(U'\u4e2d');
    screen.MoveCursor(c.column, 1);
    screen.Put(U'x');
    EXPECT_EQ(screen.At(c.column, 1).character, U'x') << c.what;
    // Neither half may stand alone, so the other becomes an ordinary blank, with no wide flag or
    // RightHalf left in it.
    EXPECT_EQ(screen.At(c.blanked, 1), (Cell{U' ', Colour::LightGrey})) << c.what;
  }
  Screen erased;
  erased.PutWide(U'\u4e2d');
  // The cursor stands in column 3, after the right half in column 2, and this one call must also
  // reach the left half in column 1.
  erased.EraseBack();
  EXPECT_EQ(erased.At(1, 1).character, U' ') << "Backspace over the right half";
  EXPECT_FALSE(erased.At(1, 1).wide);
}

TEST(Screen, AMarkGoesWithTheCharacterBeforeTheCursor) {
  Screen screen;
  EXPECT_FALSE(screen.AddMark(U'\u0301')) << "nothing before the cursor";
  screen.Put(U'q');
  EXPECT_TRUE(screen.AddMark(U'\u0301'));
  EXPECT_TRUE(screen.AddMark(U'\u0308'));
  EXPECT_FALSE(screen.AddMark(U'\u030a')) << "a cell holds two marks";
  EXPECT_EQ(screen.At(1, 1).marks, (std::array<char32_t, MarksPerCell>{U'\u0301', U'\u0308'}));
  EXPECT_EQ(screen.Cursor(), (Position{2, 1}));
  screen.PutWide(U'\u4e2d');
  // The wide character fills columns 2 and 3, so the cell just before the cursor is its right half
  // and the mark has to go one further back.
  EXPECT_TRUE(screen.AddMark(U'\u0301'));
  EXPECT_EQ(screen.At(2, 1).marks[0], U'\u0301') << "with the wide character, not its right half";
  screen.MoveCursor(80, 1);
  screen.Put(U'z');
  EXPECT_TRUE(screen.AddMark(U'\u0301'));
  EXPECT_EQ(screen.At(80, 1).marks[0], U'\u0301') << "back across the wrap";
}

}  // namespace
}  // namespace mvz::terminal
