/*
 * Keeps a grid of cells and a 1-based cursor, and turns text into changes of both. Put, PutAscii
 * and PutWide write at the cursor and step on, wrapping after the last column and scrolling after
 * the last row. A two-cell character is a wide cell followed by a RightHalf cell, and BreakHalves
 * keeps a write from leaving one half alone.
 */
#include "mvz/terminal/screen.hpp"

#include <algorithm>

namespace mvz::terminal {

void Screen::Clear() {
  // One copy of a blank screen: the quiz clears it before most screens.
  static constexpr Cells Blank{};
  cells_ = Blank;
  TouchAll();
  cursor_ = Position{};
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
  cursor_ = Position{column, row};
}

void Screen::Put(char32_t character) {
  BreakHalves(cursor_);
  CellAt(cursor_) = Cell{character, colour_};
  Advance();
}

// Returns how many bytes it took. The byte before a non-ASCII one is left to the caller too: of
// "ab" followed by 0xCC only the a is written, and the result is 1.
std::size_t Screen::PutAscii(std::string_view text, int lastColumn) {
  std::size_t written = 0;
  bool rowChanged = false;
  for (; written < text.size() && cursor_.column <= lastColumn; ++written) {
    const auto byte = static_cast<unsigned char>(text[written]);
    const bool lastOfText = written + 1 == text.size();
    if (byte >= 0x80 || (!lastOfText && static_cast<unsigned char>(text[written + 1]) >= 0x80)) break;
    const char32_t character = byte >= 0x20 && byte < 0x7F ? char32_t{byte} : U' ';
    Cell& cell = cells_[static_cast<std::size_t>(cursor_.row - 1)][static_cast<std::size_t>(cursor_.column - 1)];
    if (cursor_.column == ScreenColumns || cell.wide || cell.character == RightHalf) {
      // The last column (which wraps) and a half of a two-cell character
      // take the whole way.
      if (rowChanged) Touch(cursor_.row);
      // Put may wrap to another row, so the pending Touch has to name this row before the cursor
      // moves.
      rowChanged = false;
      Put(character);
      continue;
    }
    cell = Cell{character, colour_};
    ++cursor_.column;
    rowChanged = true;
  }
  if (rowChanged) Touch(cursor_.row);
  return written;
}

// At column 80 a blank fills the cell and the character takes columns 1 and 2 of the next row;
// true reports that wrap.
bool Screen::PutWide(char32_t character) {
  const bool wrapped = cursor_.column == ScreenColumns;
  if (wrapped) Put(U' ');
  BreakHalves(cursor_);
  CellAt(cursor_) = Cell{character, colour_, true};
  Advance();
  BreakHalves(cursor_);
  CellAt(cursor_) = Cell{RightHalf, colour_};
  Advance();
  return wrapped;
}

bool Screen::AddMark(char32_t mark) {
  Position last = cursor_;
  if (last.column > 1) {
    --last.column;
  } else if (last.row > 1) {
    last = Position{ScreenColumns, last.row - 1};
  } else {
    return false;
  }
  // Marks belong to the left half. A slot holding 0 is free, and with none left the mark is
  // refused.
  if (At(last.column, last.row).character == RightHalf) --last.column;
  Cell& cell = CellAt(last);
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      return true;
    }
  }
  return false;
}

void Screen::Restore(int column, int row, const Cell& cell) { CellAt(Position{column, row}) = cell; }

// Must run before the cell at p is overwritten: the old cell tells which neighbour to blank.
void Screen::BreakHalves(Position p) {
  const Cell& cell = At(p.column, p.row);
  if (cell.wide && p.column < ScreenColumns) CellAt(Position{p.column + 1, p.row}) = Cell{U' ', colour_};
  if (cell.character == RightHalf && p.column > 1) CellAt(Position{p.column - 1, p.row}) = Cell{U' ', colour_};
}

void Screen::Advance() {
  if (cursor_.column < ScreenColumns) {
    ++cursor_.column;
  } else {
    cursor_.column = 1;
    LineFeed();
  }
}

void Screen::NewLine() {
  cursor_.column = 1;
  LineFeed();
}

void Screen::EraseBack() {
  if (cursor_.column > 1) {
    --cursor_.column;
  } else if (cursor_.row > 1) {
    cursor_.column = ScreenColumns;
    --cursor_.row;
  } else {
    return;
  }
  BreakHalves(cursor_);
  CellAt(cursor_) = Cell{U' ', colour_};
}

void Screen::LineFeed() {
  if (cursor_.row < ScreenRows) {
    ++cursor_.row;
    return;
  }
  // On the last row the text moves up instead, and the cursor's row stays.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{});
  TouchAll();
  ++scrolls_;
}

}  // namespace mvz::terminal
