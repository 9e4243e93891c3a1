#include "mvz/terminal/screen_clearing.hpp"

#include <algorithm>

#include "mvz/terminal/screen.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {

std::string EraseBeyondTheScreen(WindowSize window) {
  std::string out;
  if (window.columns > ScreenColumns) {
    // Column 81 exists: the erase to the end of the row starts there, never
    // on column 80, where a move to 81 would stop on a narrower window.
    for (int row = 1; row <= std::min(window.rows, ScreenRows); ++row) {
      ansi::AppendMoveCursor(out, ScreenColumns + 1, row);
      out += ansi::EraseToEndOfLine;
    }
  }
  for (int row = ScreenRows + 1; row <= window.rows; ++row) {
    ansi::AppendMoveCursor(out, 1, row);
    out += ansi::EraseLine;
  }
  return out;
}

}  // namespace mvz::terminal
