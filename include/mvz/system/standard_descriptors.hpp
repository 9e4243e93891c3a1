// Descriptors 0, 1 and 2 open before anything else, as careful system
// programs make sure of. A program started with one of them closed would
// otherwise give that number to the next file it opens (a data file, say),
// and what it means for the terminal or for standard error would be written
// into that file.
#pragma once

#include <optional>

namespace mvz::system {

// Which of the three were closed at start, and are /dev/null now.
struct ReopenedDescriptors {
  bool input = false;
  bool output = false;
  bool errors = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Nothing
// when that cannot be done; the program must then not go on.
std::optional<ReopenedDescriptors> MakeStandardDescriptorsOpen();

}  // namespace mvz::system
