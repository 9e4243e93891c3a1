// The two data files in the data directory, and how a failed system call on
// them becomes a run-time error.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "system/file_handle.hpp"
#include "mvz/run_error.hpp"
#include "mvz/run_state.hpp"
#include "system/end_of_text.hpp"
#include "system/file_error.hpp"
#include "system/file_lookup.hpp"
#include "system/message_bytes.hpp"

namespace mvz::records {

using system::FileError;
using system::FileInFolder;
using system::FolderName;
using system::OpenErrorCode;

inline constexpr std::string_view RegisterFileName = "MVZ.DAD";
inline constexpr std::string_view RankingFileName = "MVZ.SAI";

// A character 26 ends the data of a file, as it did where the files were made.
inline constexpr char EndOfDataMark = system::EndOfTextMark;

// Looks `name` up once in `directory` (an open directory or AT_FDCWD) and
// gives the regular file found there, or ends the run: a link of another
// user and anything but a regular file (a FIFO, a device, a folder) are
// run-time error 5, a missing file 2 (`otherwise` for a failure that is none
// of those). Nothing is opened that could wait or act on being opened.
system::FoundFile FindDataFile(int directory, std::string_view name, ErrorCode otherwise = ErrorCode::DiskRead,
                                 SourcePlace where = SourcePlace::Here());

// The file FindDataFile finds, opened with `flags`, or the run ends with the
// open's run-time error. With O_DIRECTORY, the folder `name` instead.
system::FileHandle OpenDataFile(int directory, std::string_view name, int flags,
                        ErrorCode otherwise = ErrorCode::DiskRead,
                        SourcePlace where = SourcePlace::Here());

// The status of an open data file, or run-time error 100.
struct stat StatusOf(int fd, SourcePlace where = SourcePlace::Here());

// Every file the run knows as its register or its ranking: those it opened
// and those the names stand for now. The printer is never one of them.
std::vector<system::FileIdentity> DataFileIdentities(const RunState& state);

}  // namespace mvz::records
