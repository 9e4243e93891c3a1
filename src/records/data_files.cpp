#include "records/data_files.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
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
  if (fd < 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
  }
  return FileHandle(fd);
}

namespace {

// The folder a directory descriptor stands for, as the user would name it.
std::string FolderName(int directory) {
  std::array<char, 4096> path{};
  if (directory == AT_FDCWD) return getcwd(path.data(), path.size()) != nullptr ? path.data() : ".";
  const std::string link = "/proc/self/fd/" + std::to_string(directory);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string("its folder");
}

}  // namespace

RunError FileError(ErrorCode code, int directory, std::string_view name, int error, SourcePlace where) {
  std::string diagnostic(name);
  diagnostic += " in ";
  diagnostic += FolderName(directory);
  diagnostic += ": ";
  diagnostic += std::strerror(error);
  diagnostic += "; ";
  diagnostic += AdviceFor(code);
  return RunError(code, diagnostic, where);
}

struct stat StatusOf(int fd, SourcePlace where) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw RunError(ErrorCode::DiskRead, {}, where);
  return status;
}

}  // namespace mvz::records
