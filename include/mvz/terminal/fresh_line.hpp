// Putting what the program says after leaving (the "^C", the run-time error
// line, the "mvz:" lines) at the start of a row of its own, wherever the
// shell left the cursor: a terminal does not say where its cursor is, and
// `printf abc; mvz` leaves it after the "abc" (which the alternate screen
// brings back on the way out). Shells put their prompt on a fresh line the
// same way: as many blanks as the window is wide, then a carriage return.
// From column 1 the blanks end on the row's last column, where the cursor
// waits, and the return takes it back to the start of that row; from any
// other column they wrap onto the next row, and the return takes the cursor
// to its start. Every terminal the quiz accepts wraps at the right margin.
#pragma once

#include <optional>
#include <string>

#include "mvz/terminal/window_size.hpp"

namespace mvz::terminal {

// The bytes for a window of `size`; without a size (no terminal), nothing.
[[nodiscard]] std::string FreshLineBytes(std::optional<WindowSize> size);

// The same for the terminal on `fd`, if it is one.
[[nodiscard]] std::string FreshLineBytesFor(int fd);

}  // namespace mvz::terminal
