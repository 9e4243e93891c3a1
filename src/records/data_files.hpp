// The data files in the data folder: looked up once each time, opened only
// when they are regular files, and every failure a run-time error that names
// the file and its folder.
#pragma once

#include <string_view>

#include "mvz/run_error.hpp"
#include "system/file_error.hpp"
#include "system/file_handle.hpp"
#include "system/file_lookup.hpp"

namespace mvz::records {

// Looks `name` up once in `folder` (an open folder or AT_FDCWD) and gives
// the regular file found there, or ends the run: a link of another user and
// anything but a regular file (a FIFO, a device, a folder) are run-time
// error 5, a missing file 2 (`otherwise` for a failure that is none of
// those). Nothing is opened that could wait or act on being opened.
system::FoundFile FindDataFile(int folder, std::string_view name, ErrorCode otherwise = ErrorCode::DiskRead,
                               SourcePlace where = SourcePlace::Here());

// The file a lookup found, opened with `flags`, or the run ends with the
// open's run-time error naming `name` in `folder`.
system::FileHandle OpenFoundDataFile(const system::FoundFile& found, int flags, int folder, std::string_view name,
                                     ErrorCode otherwise = ErrorCode::DiskRead, SourcePlace where = SourcePlace::Here());

// FindDataFile, then OpenFoundDataFile.
system::FileHandle OpenDataFile(int folder, std::string_view name, int flags, ErrorCode otherwise = ErrorCode::DiskRead,
                                SourcePlace where = SourcePlace::Here());

// The folder itself (for its flush), never through a link.
system::FileHandle OpenFolder(int folder, std::string_view name, SourcePlace where = SourcePlace::Here());

}  // namespace mvz::records
