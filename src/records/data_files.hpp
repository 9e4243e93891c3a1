// The two data files in the data directory, and how a failed system call on
// them becomes a run-time error.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "mvz/file_handle.hpp"
#include "mvz/run_error.hpp"
#include "terminal/end_of_text.hpp"

namespace mvz::records {

inline constexpr std::string_view RegisterFileName = "MVZ.DAD";
inline constexpr std::string_view RankingFileName = "MVZ.SAI";

// A character 26 ends the data of a file, as it did where the files were made.
inline constexpr char EndOfDataMark = terminal::EndOfTextMark;

// The run-time error for a failed open: 2 when the file is missing, 5 when
// access is denied, 4 when no descriptor is left; `otherwise` for the rest.
ErrorCode OpenErrorCode(int error, ErrorCode otherwise);

// Opens `name` in `directory` (an open directory or AT_FDCWD) with `flags`,
// or ends the run with the open's run-time error (`otherwise` for a failure
// that is none of those above).
FileHandle OpenDataFile(int directory, std::string_view name, int flags,
                        ErrorCode otherwise = ErrorCode::DiskRead,
                        SourcePlace where = SourcePlace::Here());

// The folder a directory descriptor (or AT_FDCWD) stands for, as the user
// would name it in a message.
std::string FolderName(int directory);

// The run-time error for a failed operation on the data file `name` with
// `error` (errno): its diagnostic names the file, its folder, the reason and
// what to do.
RunError FileError(ErrorCode code, int directory, std::string_view name, int error,
                   SourcePlace where = SourcePlace::Here());

// The status of an open data file, or run-time error 100.
struct stat StatusOf(int fd, SourcePlace where = SourcePlace::Here());

}  // namespace mvz::records
