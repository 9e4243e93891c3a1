#include "records/data_files.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "mvz/translation.hpp"
#include "terminal/link_rule.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {

std::string FolderName(int directory) {
  std::array<char, 4096> path{};
  if (directory == AT_FDCWD) return getcwd(path.data(), path.size()) != nullptr ? path.data() : ".";
  const std::string link = "/proc/self/fd/" + std::to_string(directory);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length))
                    : std::string(Translated("its folder"));
}

namespace {

RunError NotARegularFile(int directory, std::string_view name, SourcePlace where) {
  return RunError(ErrorCode::FileAccessDenied,
                  Formatted(Translated("%s in %s: not a regular file (a FIFO, a device, a folder or a socket); "
                                       "it is not opened. Put the data file itself there"),
                            std::string(name).c_str(), FolderName(directory).c_str()),
                  where);
}

// What to do when a data file is missing, told by whether its partner is
// there: a lone file needs its own partner back, not a new pair beside it
// (which --new refuses to make).
std::string MissingFileAdvice(int directory, std::string_view name) {
  const std::string_view partner = name == RegisterFileName  ? RankingFileName
                                   : name == RankingFileName ? RegisterFileName
                                                             : std::string_view();
  if (partner.empty()) return std::string(AdviceFor(ErrorCode::FileNotFound));
  struct stat there {};
  const std::string partnerName(partner);
  const std::string missing(name);
  if (fstatat(directory, partnerName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
    return Formatted(Translated("neither %s nor %s is there: start a new pair there with 'mvz --new', "
                                "or go to the folder that holds them"),
                     std::string(RegisterFileName).c_str(), std::string(RankingFileName).c_str());
  }
  return Formatted(Translated("%s belongs with %s, which is still there: put %s back from a copy, "
                              "or start a new pair in an empty folder with 'mvz --new'"),
                   missing.c_str(), partnerName.c_str(), missing.c_str());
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
                     Formatted(Translated("%s in %s: a symbolic link of another user (uid %u), not followed; "
                                          "its owner or the folder's owner may remove it, then put the data "
                                          "file itself there"),
                               path.c_str(), FolderName(directory).c_str(), static_cast<unsigned>(*owner)),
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
  const std::string advice =
      code == ErrorCode::FileNotFound ? MissingFileAdvice(directory, name) : std::string(AdviceFor(code));
  return RunError(code,
                  Formatted(Translated("%s in %s: %s; %s"), std::string(name).c_str(),
                            FolderName(directory).c_str(), std::strerror(error), advice.c_str()),
                  where);
}

struct stat StatusOf(int fd, SourcePlace where) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw RunError(ErrorCode::DiskRead, {}, where);
  return status;
}

}  // namespace mvz::records
