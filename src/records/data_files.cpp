#include "records/data_files.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/link_rule.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {

std::string FolderName(int directory) {
  std::array<char, 4096> path{};
  if (directory == AT_FDCWD) return getcwd(path.data(), path.size()) != nullptr ? path.data() : ".";
  const std::string link = "/proc/self/fd/" + std::to_string(directory);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string("its folder");
}

namespace {

RunError NotARegularFile(int directory, std::string_view name, SourcePlace where) {
  return RunError(ErrorCode::FileAccessDenied,
                  std::string(name) + " in " + FolderName(directory) +
                      ": not a regular file (a FIFO, a device, a folder or a socket); it is not opened. "
                      "Put the data file itself there",
                  where);
}

}  // namespace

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
  const auto openWith = [&](int extra) {
    return terminal::RetryOnInterrupt(
        [&] { return openat(directory, path.c_str(), flags | extra | O_CLOEXEC | O_NOCTTY, 0644); });
  };
  if ((flags & O_DIRECTORY) != 0) {
    const int fd = openWith(0);
    if (fd < 0) {
      const int error = errno;
      throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
    }
    return FileHandle(fd);
  }
  // Others who share the folder may have put anything under the name. The
  // open never waits (O_NONBLOCK: a FIFO or a device), a link is followed
  // only by the rule of UntrustedLinkOwner, and only a regular file is used.
  const bool mayFollow = (flags & (O_NOFOLLOW | O_CREAT)) == 0;
  int fd = openWith(O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP && mayFollow) {
    if (const auto owner = terminal::UntrustedLinkOwner(directory, path.c_str())) {
      throw RunError(ErrorCode::FileAccessDenied,
                     path + " in " + FolderName(directory) + ": a symbolic link of another user (uid " +
                         std::to_string(*owner) +
                         "), not followed; its owner or the folder's owner may remove it, then put "
                         "the data file itself there",
                     where);
    }
    fd = openWith(O_NONBLOCK);
  }
  if (fd < 0) {
    const int error = errno;
    struct stat planted {};
    if (fstatat(directory, path.c_str(), &planted, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(planted.st_mode) &&
        !S_ISLNK(planted.st_mode)) {
      throw NotARegularFile(directory, name, where);
    }
    throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
  }
  FileHandle file(fd);
  if (!S_ISREG(StatusOf(fd, where).st_mode)) throw NotARegularFile(directory, name, where);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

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
