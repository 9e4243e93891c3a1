#include "mvz/terminal/fresh_line.hpp"

#include "mvz/system/terminal_calls.hpp"

namespace mvz::terminal {

std::string FreshLineBytes(std::optional<WindowSize> size) {
  if (!size || size->columns <= 0) return {};
  // The colours are the terminal's own by now: the screen has been handed
  // back, or was never drawn on.
  std::string out(static_cast<std::size_t>(size->columns), ' ');
  out += '\r';
  return out;
}

std::string FreshLineBytesFor(int fd) {
  if (!system::IsTerminal(fd)) return {};
  return FreshLineBytes(WindowSizeOf(fd));
}

}  // namespace mvz::terminal
