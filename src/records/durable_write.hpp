// Writes to data files that either complete or report why they did not, so
// the caller can undo a partial change before it ends the run.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace mvz::records {

// Writes all of `bytes` at `offset`. A write that stops short is taken up
// where it stopped; false (errno set) once one fails.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Flushes the file to the disk. False (errno set) when that fails.
bool SyncToDisk(int fd);

}  // namespace mvz::records
