// The 80x25 text screen as data: a grid of cells, a cursor and the colour in
// force. Everything the program shows is first written here; the renderer then
// brings the real terminal to the same picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mvz/colour.hpp"

namespace mvz::terminal {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

// Combining marks a cell shows with its character, at most.
inline constexpr std::size_t MarksPerCell = 2;

// What the cell after a two-cell character holds: its right half.
inline constexpr char32_t RightHalf = 0;

struct Cell {
  char32_t character = U' ';
  Colour colour = Colour::LightGrey;
  bool wide = false;                           // the left half of a two-cell character
  std::array<char32_t, MarksPerCell> marks{};  // shown with the character; 0 for none

  friend bool operator==(const Cell&, const Cell&) = default;
};

// Positions are 1-based, as the screens are described: column 1..80, row 1..25.
struct Position {
  int column = 1;
  int row = 1;

  friend bool operator==(const Position&, const Position&) = default;
};

class Screen {
 public:
  Screen() { Clear(); }

  // Blanks every cell and puts the cursor at column 1, row 1.
  void Clear();
  // Moves the cursor; a position off the screen leaves it where it is.
  void MoveCursor(int column, int row);
  void SetColour(Colour colour) { colour_ = colour; }
  [[nodiscard]] Colour CurrentColour() const { return colour_; }

  // Writes one character at the cursor in the colour in force. As on the PC
  // console, writing in column 80 moves the cursor straight to column 1 of the
  // next row, and moving below row 25 scrolls the screen up one row.
  // Writing over half of a two-cell character blanks its other half, as
  // terminals do.
  void Put(char32_t character);
  // Writes the leading ASCII bytes of `text` as Put does, up to column
  // `lastColumn` of the cursor's row, stopping before a byte that is not
  // ASCII and before the ASCII byte just ahead of one (a mark may join it).
  // A control byte shows as a blank. Returns how many bytes it wrote.
  std::size_t PutAscii(std::string_view text, int lastColumn);
  // A two-cell character. It does not fit in column 80, which is blanked
  // first, as terminals do, and it goes to the next row: true then.
  bool PutWide(char32_t character);
  // A combining mark, shown with the character last written before the
  // cursor; false when there is none or its cell has no room for more.
  bool AddMark(char32_t mark);
  // Carriage return and line feed: column 1 of the next row, scrolling at row 25.
  void NewLine();
  // Steps the cursor back over the last cell typed (back across a wrap to
  // column 80 of the row above) and blanks that cell.
  void EraseBack();
  // Sets a cell as it is, leaving the cursor where it stands: to put back
  // what a notice covered.
  void Restore(int column, int row, const Cell& cell);

  [[nodiscard]] Position Cursor() const { return cursor_; }
  [[nodiscard]] const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // Number of times the screen has scrolled up since the program began.
  [[nodiscard]] std::uint64_t ScrollCount() const { return scrolls_; }
  // Grows whenever a cell of the row changes, so a renderer can pass over
  // the rows it has already sent.
  [[nodiscard]] std::uint64_t RowVersion(int row) const { return rowVersions_[static_cast<std::size_t>(row - 1)]; }

 private:
  void LineFeed();
  // Before a cell is written: the other half of a two-cell character there
  // is blanked.
  void BreakHalves(Position p);
  void Advance();
  void Touch(int row) { ++rowVersions_[static_cast<std::size_t>(row - 1)]; }
  void TouchAll() {
    for (auto& version : rowVersions_) ++version;
  }
  Cell& CellAt(Position p) {
    Touch(p.row);
    return cells_[static_cast<std::size_t>(p.row - 1)][static_cast<std::size_t>(p.column - 1)];
  }

  using Cells = std::array<std::array<Cell, ScreenColumns>, ScreenRows>;
  Cells cells_{};
  Position cursor_{};
  Colour colour_ = Colour::LightGrey;
  std::uint64_t scrolls_ = 0;
  std::array<std::uint64_t, ScreenRows> rowVersions_{};
};

}  // namespace mvz::terminal
