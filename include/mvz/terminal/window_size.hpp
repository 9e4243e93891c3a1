// The terminal window's size, and the notice shown while it is too small for
// the quiz's screens.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mvz/terminal/character_set.hpp"

namespace mvz::terminal {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

// Every screen uses 80 columns and rows 1 to 24; row 25 only ever holds the
// cursor after a last Enter, so a window of 80x24 shows everything.
inline constexpr WindowSize SmallestWindow{80, 24};

[[nodiscard]] constexpr bool IsLargeEnough(WindowSize size) {
  return size.columns >= SmallestWindow.columns && size.rows >= SmallestWindow.rows;
}

// The size of the terminal on `fd`; nothing when it is not a terminal or does
// not say (a pipe, a file, a terminal of size 0x0).
std::optional<WindowSize> WindowSizeOf(int fd);

// The bytes that clear the window and show, centred in it, the request for a
// larger window with the size it has now, each line measured in the cells
// its characters (of `set`) take and cut short of the window's width.
// Unless `erasesDisplay` (see screen_clearing.hpp), the window is cleared by
// painting every cell with a space.
std::string SmallWindowNotice(WindowSize size, bool erasesDisplay = true, CharacterSet set = CharacterSet::Utf8);

// The same for any `lines`: the window cleared, the lines centred in it.
std::string CentredInWindow(WindowSize size, std::span<const std::string_view> lines, bool erasesDisplay,
                            CharacterSet set);

}  // namespace mvz::terminal
