// Checks a terminal screen against texts expected at given places and colours.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "vt_screen.hpp"

namespace mvz::testing {

struct ExpectedText {
  int column;
  int row;
  std::string_view text;
  int colour;  // PC colour of every non-blank character of the text
};

// Each text must stand at its place, and each of its non-blank characters must
// have its colour, on palette black.
inline void ExpectTexts(const VtScreen& screen, std::initializer_list<ExpectedText> texts) {
  for (const auto& e : texts) {
    const int length = static_cast<int>(e.text.size());
    EXPECT_EQ(screen.Text(e.column, e.row, length), e.text)
        << "at column " << e.column << " row " << e.row << "\n" << screen.Dump();
    for (int c = e.column; c < e.column + length; ++c) {
      if (e.text[static_cast<std::size_t>(c - e.column)] == ' ') continue;
      EXPECT_EQ(screen.Colour(c, e.row), e.colour) << '"' << e.text << "\" at column " << c << " row " << e.row;
      EXPECT_TRUE(screen.BlackBackground(c, e.row)) << "column " << c << " row " << e.row;
    }
  }
}

// Two terminals show the same picture: every cell's text, the colour of every
// character, palette black behind every cell, and the cursor.
inline void ExpectSameScreen(const VtScreen& expected, const VtScreen& shown) {
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(shown.Row(row), expected.Row(row)) << "row " << row << "\n" << shown.Dump();
    for (int column = 1; column <= 80; ++column) {
      if (expected.Text(column, row, 1) != " ") {
        ASSERT_EQ(shown.Colour(column, row), expected.Colour(column, row)) << "column " << column << " row " << row;
      }
      ASSERT_TRUE(shown.BlackBackground(column, row)) << "column " << column << " row " << row << "\n" << shown.Dump();
    }
  }
  EXPECT_EQ(shown.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(shown.CursorRow(), expected.CursorRow());
}

// Rows that must hold nothing.
inline void ExpectEmptyRows(const VtScreen& screen, std::initializer_list<int> rows) {
  for (int row : rows) EXPECT_EQ(screen.TrimmedRow(row), "") << "row " << row << "\n" << screen.Dump();
}

}  // namespace mvz::testing
