// Bytes from outside the program quoted in a message for the terminal: the
// lines of a data file, a folder's name, a link's target, a printer's path.
// Anyone who shares the folder may have chosen them, so nothing in them may
// reach the terminal as a control sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mvz::system {

// Names and paths are shown whole, up to the longest path the system takes.
inline constexpr std::size_t LongestNameShown = 4096;

// Printable ASCII as it is; every other byte, and the backslash itself, as
// \xNN. At most `limit` bytes of `bytes` are shown; "..." marks the cut.
std::string QuotedForMessage(std::string_view bytes, std::size_t limit = 40);

// A name or a path from outside, quoted whole (up to LongestNameShown).
inline std::string QuotedName(std::string_view name) { return QuotedForMessage(name, LongestNameShown); }

// The folder an open folder descriptor (or AT_FDCWD) stands for, as the user
// would name it, quoted (a folder's name is anyone's choice); "its folder"
// when the system cannot say.
std::string FolderName(int folder);

}  // namespace mvz::system
