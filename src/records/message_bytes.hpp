// Bytes of a data file quoted in a message for the terminal. The files may be
// written by anyone who shares the folder, so nothing in them may reach the
// terminal as a control sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mvz::records {

// Printable ASCII as it is; every other byte, and the backslash itself, as
// \xNN. At most `limit` bytes of `bytes` are shown; "..." marks the cut.
std::string QuotedForMessage(std::string_view bytes, std::size_t limit = 40);

}  // namespace mvz::records
