#include "records/data_files.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace mvz::records {

ErrorCode OpenErrorCode(int error, ErrorCode otherwise) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorCode::FileAccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyOpenFiles;
    default:
      return otherwise;
  }
}

FileHandle OpenDataFile(int directory, std::string_view name, int flags, ErrorCode otherwise,
                        SourcePlace where) {
  const std::string path(name);
  int fd = -1;
  do {
    fd = openat(directory, path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw RunError(OpenErrorCode(errno, otherwise), {}, where);
  return FileHandle(fd);
}

}  // namespace mvz::records
