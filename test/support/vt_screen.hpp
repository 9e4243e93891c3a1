// A real terminal emulator (libvterm), 80x25, that a test feeds the program's
// output into and then reads cell by cell, as a user would see it.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace mvz::testing {

class VtScreen {
 public:
  VtScreen();
  explicit VtScreen(std::string_view bytes) : VtScreen() { Feed(bytes); }
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // A terminal of another size, as after a window's resize (80x25 to start).
  void Resize(int rows, int columns);

  // All positions are 1-based: column 1..80, row 1..25 (or the size given).
  // The row's 80 cells as UTF-8, blank cells as spaces; a two-cell
  // character and the combining marks of a cell come as they are.
  [[nodiscard]] std::string Row(int row) const;
  // `length` cells from (column, row); the right half of a two-cell
  // character adds nothing.
  [[nodiscard]] std::string Text(int column, int row, int length) const;
  // The row without its trailing blanks.
  [[nodiscard]] std::string TrimmedRow(int row) const;
  // PC colour number (0..15) of the cell's foreground, or -1 for the
  // terminal's default colour.
  [[nodiscard]] int Colour(int column, int row) const;
  // True when the cell's background is palette black (not the default).
  [[nodiscard]] bool BlackBackground(int column, int row) const;
  [[nodiscard]] int CursorColumn() const;
  [[nodiscard]] int CursorRow() const;
  // Lines scrolled off the top so far.
  [[nodiscard]] int Scrolls() const { return scrolls_; }
  // Whole screen as 25 trimmed lines, for failure messages.
  [[nodiscard]] std::string Dump() const;

 private:
  static int PushLine(int cols, const void* cells, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_ = 25;
  int columns_ = 80;
  int scrolls_ = 0;
  // libvterm 0.1.4 drops a combining mark after a character in the last
  // column once G0 has been designated ASCII by ESC ( B, which a terminal
  // starts with anyway: that designation is passed on only where another
  // set was designated before. `g0Other_`: it was; `held_`: the start of a
  // designation split between two Feed calls.
  bool g0Other_ = false;
  std::string held_;
};

}  // namespace mvz::testing
