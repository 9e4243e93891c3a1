// The data files in the data folder: looked up once each time, opened only
// when they are regular files, and every failure a run-time error that names
// the file and its folder.
#pragma once

#include <string_view>

#include "mvz/system/file_error.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records {

// Looks `name` up once in `folder` (an open folder or AT_FDCWD) and gives
// the regular file found there, or ends the run: a link of another user and
// anything but a regular file (a FIFO, a device, a folder) are run-time
// error 5, a missing file 2 (`otherwise` for a failure that is none of
// those). Nothing is opened that could wait or act on being opened.
system::FoundFile FindDataFile(int folder, std::string_view name, ErrorCode otherwise = ErrorCode::DiskRead,
                               SourcePlace where = SourcePlace::Here());

// How long a file another holds a lease on is tried again before its open
// is a run-time error: past the kernel's own time for breaking a lease that
// its holder ignores (lease-break-time, 45 s unless set otherwise).
inline constexpr int BusyFilePatienceMs = 60'000;

// The file a lookup found, opened with `flags`, or the run ends with the
// open's run-time error naming `name` in `folder`. The open never waits in
// the kernel: while another holds a lease on the file it is busy, and is
// tried again after pauses spent in `busy` (where a key or a signal ends
// them), BusyFilePatienceMs at most.
system::FileHandle OpenFoundDataFile(const system::FoundFile& found, int flags, int folder, std::string_view name,
                                     ErrorCode otherwise = ErrorCode::DiskRead, SourcePlace where = SourcePlace::Here(),
                                     const system::Pause& busy = {});

// FindDataFile, then OpenFoundDataFile.
system::FileHandle OpenDataFile(int folder, std::string_view name, int flags, ErrorCode otherwise = ErrorCode::DiskRead,
                                SourcePlace where = SourcePlace::Here(), const system::Pause& busy = {});

// The folder itself (for its flush), never through a link.
system::FileHandle OpenFolder(int folder, std::string_view name, SourcePlace where = SourcePlace::Here());

}  // namespace mvz::records
