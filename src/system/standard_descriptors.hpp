// Descriptors 0, 1 and 2 open before anything else, as careful system
// programs make sure of. A program started with one of them closed would
// otherwise give that number to the next file it opens (a data file, say),
// and what it means for the terminal or for standard error would be written
// into that file.
#pragma once

namespace mvz::system {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. False
// when that cannot be done; the program must then not go on.
bool MakeStandardDescriptorsOpen();

}  // namespace mvz::system
