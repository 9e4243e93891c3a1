#include "records/data_files.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "terminal/system_calls.hpp"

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
  const int fd = terminal::RetryOnInterrupt([&] { return openat(directory, path.c_str(), flags | O_CLOEXEC, 0644); });
  if (fd < 0) throw RunError(OpenErrorCode(errno, otherwise), {}, where);
  return FileHandle(fd);
}

struct stat StatusOf(int fd, SourcePlace where) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw RunError(ErrorCode::DiskRead, {}, where);
  return status;
}

}  // namespace mvz::records
