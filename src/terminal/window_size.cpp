/*
 * Builds, as one string of escape sequences and text, a screen with a few lines centred in it.
 * SmallWindowNotice supplies the three lines and CentredInWindow places them; nothing is written
 * to the terminal here.
 */
#include "mvz/terminal/window_size.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "mvz/system/terminal_calls.hpp"
#include "mvz/system/translation.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {

std::optional<WindowSize> WindowSizeOf(int fd) {
  const auto window = system::TerminalWindowOf(fd);
  if (!window) return std::nullopt;
  return WindowSize{window->columns, window->rows};
}

std::string SmallWindowNotice(WindowSize size, bool erasesDisplay, CharacterSet set) {
  // TRANSLATORS: the window's columns and rows. These three lines are centred in the small window, each on a
  // row of its own: keep them short.
  const std::string now = Formatted(Translated("(now %d x %d)"), size.columns, size.rows);
  const std::array<std::string_view, 3> lines{
      Translated("WINDOW TOO SMALL"),
      Translated("Make the window 80 x 24 or larger."),
      now,
  };
  return CentredInWindow(size, lines, erasesDisplay, set);
}

std::string CentredInWindow(WindowSize size, std::span<const std::string_view> lines, bool erasesDisplay,
                            CharacterSet set) {
  std::string out(ansi::HideCursor);
  ansi::AppendColour(out, Colour::White);
  if (erasesDisplay) {
    out += ansi::EraseDisplay;
  } else {
    // Without an erase sequence, every row is overwritten with blanks instead.
    for (int row = 1; row <= size.rows; ++row) {
      ansi::AppendMoveCursor(out, 1, row);
      out.append(static_cast<std::size_t>(size.columns), ' ');
    }
  }
  // Three lines in 10 rows start at row 4. The lower bound of 1 covers a window with fewer rows
  // than lines, where the loop drops the last lines.
  const int firstRow = std::max(1, (size.rows - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    if (row > size.rows) break;
    const CellSpan line = FirstCells(lines[i], size.columns, set);
    // Centred by cells, not bytes: 16 cells in 40 columns start at column 13.
    const int column = (size.columns - line.cells) / 2 + 1;
    ansi::AppendMoveCursor(out, column, row);
    out += line.text;
  }
  return out;
}

}  // namespace mvz::terminal
