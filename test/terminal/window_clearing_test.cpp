// What a terminal window holds beside the quiz and after it: a window larger
// than 80x25 is cleared beyond the quiz's cells whenever the whole screen is
// drawn, never by erasing the whole display; and what is said on leaving
// starts at column 1 of a row of its own wherever the cursor stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "mvz/terminal/fresh_line.hpp"
#include "mvz/terminal/renderer.hpp"
#include "vt_screen.hpp"

namespace mvz::terminal {
namespace {

// A window of `rows` x `columns` full of what the shell left there.
void FillWithShellOutput(testing::VtScreen& terminal, int rows, int columns) {
  std::string junk;
  for (int row = 1; row <= rows; ++row) {
    junk += "\x1b[" + std::to_string(row) + ";1H" + std::string(static_cast<std::size_t>(columns), '#');
  }
  terminal.Feed(junk);
}

TEST(WindowClearing, ALargerWindowHoldsNothingButTheQuiz) {
  const struct {
    int rows;
    int columns;
  } windows[] = {{50, 132}, {25, 81}, {24, 100}, {30, 80}};
  for (const auto& window : windows) {
    SCOPED_TRACE(std::to_string(window.columns) + "x" + std::to_string(window.rows));
    testing::VtScreen terminal;
    terminal.Resize(window.rows, window.columns);
    FillWithShellOutput(terminal, window.rows, window.columns);
    Screen model;
    model.MoveCursor(1, 2);
    model.SetColour(Colour::White);
    for (const char32_t c : std::u32string(U"MERVALOZ")) model.Put(c);
    model.MoveCursor(80, 3);
    model.Put(U'Z');  // the last column is the quiz's
    Renderer renderer(CharacterSet::Utf8, false);
    const int shownRows = std::min(window.rows, ScreenRows);
    for (int frame = 0; frame < 2; ++frame) {
      const std::string bytes = renderer.Render(model, shownRows, {window.columns, window.rows});
      EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "no erase of the whole display";
      terminal.Feed(bytes);
      for (int row = 1; row <= window.rows; ++row) {
        const std::string beside = row <= shownRows ? terminal.Text(81, row, window.columns - 80) : terminal.TrimmedRow(row);
        EXPECT_EQ(beside.find_first_not_of(' '), std::string::npos) << "row " << row << ": " << beside;
      }
      for (int row = 1; row <= shownRows; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_TRUE(terminal.BlackBackground(column, row)) << column << "," << row;
        }
      }
      EXPECT_EQ(terminal.TrimmedRow(2), "MERVALOZ");
      EXPECT_EQ(terminal.Text(80, 3, 1), "Z");
      // Another program writes all over the window; a repaint (Ctrl-L)
      // clears it again.
      FillWithShellOutput(terminal, window.rows, window.columns);
      renderer.Invalidate();
    }
  }
}

TEST(WindowClearing, AnExactWindowGetsNoEraseAtAll) {
  Screen model;
  model.MoveCursor(80, 1);
  model.Put(U'Z');
  Renderer renderer(CharacterSet::Utf8, false);
  const std::string bytes = renderer.Render(model, ScreenRows, {80, 25});
  for (const char* erase : {"\x1b[2J", "\x1b[K", "\x1b[2K"}) {
    EXPECT_EQ(bytes.find(erase), std::string::npos) << erase;
  }
}

TEST(FreshLine, WhatFollowsStartsAtColumnOneOfARowOfItsOwn) {
  const struct {
    const char* what;
    std::string before;  // what the shell left, from row 3 column 1
    int row;             // where the message must start
  } cases[] = {
      {"a fresh row", "", 3},
      {"after text", "abc", 4},
      {"after one character", "a", 4},
      {"at the last column", std::string(79, 'x'), 4},
      {"waiting past the last column", std::string(80, 'x'), 4},
  };
  for (const int columns : {80, 132}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(columns) + " columns");
      testing::VtScreen terminal;
      terminal.Resize(25, columns);
      std::string before = c.before;
      if (columns == 132 && before.size() >= 79) before = std::string(static_cast<std::size_t>(columns) - 80 + before.size(), 'x');
      terminal.Feed("\x1b[3;1H" + before);
      terminal.Feed(FreshLineBytes(WindowSize{columns, 25}) + "^C\r\n");
      EXPECT_EQ(terminal.TrimmedRow(c.row), "^C") << terminal.Dump();
      if (c.row == 4) {
        EXPECT_EQ(terminal.TrimmedRow(3), before) << "the shell's row kept";
      }
      EXPECT_EQ(terminal.CursorRow(), c.row + 1);
      EXPECT_EQ(terminal.CursorColumn(), 1);
    }
  }
  EXPECT_EQ(FreshLineBytes(std::nullopt), "") << "no terminal, no size: nothing";
}

}  // namespace
}  // namespace mvz::terminal
