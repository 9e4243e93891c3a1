// How a failed operation on a file becomes a run-time error: one message
// for every file the program keeps (the data files, the lock file), naming
// the file, the folder it really is in, the system's reason and what to do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "mvz/system/run_error.hpp"

namespace mvz::system {

// The run-time error for a failed open with `error` (errno): 2 when the file
// is missing, 5 when access is denied, 4 when no descriptor is left;
// `otherwise` for the rest.
ErrorCode OpenErrorCode(int error, ErrorCode otherwise);

// "NAME in FOLDER", both quoted, for the start of a diagnostic.
std::string FileInFolder(std::string_view name, int folder);

// The run-time error `code` for a failed operation on the file `name` in
// the folder `folder` (an open folder or AT_FDCWD) with `error` (errno):
// "NAME in FOLDER: reason; advice".
RunError FileError(ErrorCode code, int folder, std::string_view name, int error,
                   SourcePlace where = SourcePlace::Here());
// That error's text alone, for a failure that is reported and not thrown.
std::string FileErrorText(ErrorCode code, int folder, std::string_view name, int error);

// A refusal about the file `name` in `folder` that no failed call stands
// behind (a link of another user, a file of the wrong type): "NAME in
// FOLDER: why", `why` saying what is wrong and what to do. The run-time
// error `code`, or the text alone.
RunError FileRefusal(ErrorCode code, int folder, std::string_view name, std::string_view why,
                     SourcePlace where = SourcePlace::Here());
std::string FileRefusalText(int folder, std::string_view name, std::string_view why);

// An open file and where it is, for the messages about it.
struct NamedFile {
  int fd = -1;
  int folder = AT_FDCWD;
  std::string_view name;

  [[nodiscard]] RunError Error(ErrorCode code, int error, SourcePlace where = SourcePlace::Here()) const {
    return FileError(code, folder, name, error, where);
  }
};

// The status of an open file, or run-time error 100 naming it.
struct stat StatusOf(const NamedFile& file, SourcePlace where = SourcePlace::Here());

}  // namespace mvz::system
