#include "terminal/screen.hpp"

#include <algorithm>

namespace mvz::terminal {

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Cell{});
  TouchAll();
  cursor_ = Position{};
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
  cursor_ = Position{column, row};
}

void Screen::Put(char32_t character) {
  CellAt(cursor_) = Cell{character, colour_};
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
  CellAt(cursor_) = Cell{U' ', colour_};
}

void Screen::LineFeed() {
  if (cursor_.row < ScreenRows) {
    ++cursor_.row;
    return;
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{});
  TouchAll();
  ++scrolls_;
}

}  // namespace mvz::terminal
