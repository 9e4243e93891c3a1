#include "records/data_files.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "mvz/translation.hpp"
#include "terminal/message_bytes.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {

std::string FolderName(int directory) {
  std::array<char, 4096> path{};
  if (directory == AT_FDCWD) {
    return getcwd(path.data(), path.size()) != nullptr ? terminal::QuotedName(path.data()) : ".";
  }
  const std::string link = "/proc/self/fd/" + std::to_string(directory);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size() - 1);
  return length > 0 ? terminal::QuotedName({path.data(), static_cast<std::size_t>(length)})
                    : std::string(Translated("its folder"));
}

std::string FileInFolder(std::string_view name, int directory) {
  return Formatted(Translated("%s in %s"), terminal::QuotedName(name).c_str(), FolderName(directory).c_str());
}

namespace {

RunError NotARegularFile(int directory, std::string_view name, SourcePlace where) {
  return RunError(ErrorCode::FileAccessDenied,
                  FileInFolder(name, directory) + ": " +
                      Translated("not a regular file (a FIFO, a device, a folder or a socket); it is not "
                                 "opened. Put the data file itself there"),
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
    case ELOOP:
      return ErrorCode::FileAccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyOpenFiles;
    default:
      return otherwise;
  }
}

terminal::FoundFile FindDataFile(int directory, std::string_view name, ErrorCode otherwise, SourcePlace where) {
  terminal::Lookup lookup = terminal::LookUpOnce(directory, name);
  if (lookup.foreignLinkOwner) {
    throw RunError(ErrorCode::FileAccessDenied,
                   FileInFolder(name, directory) + ": " +
                       Formatted(Translated("a symbolic link of another user (uid %u) on the way, not "
                                            "followed; its owner or the folder's owner may remove it, then "
                                            "put the data file itself there"),
                                 static_cast<unsigned>(*lookup.foreignLinkOwner)),
                   where);
  }
  if (!lookup.found) throw FileError(OpenErrorCode(lookup.error, otherwise), directory, name, lookup.error, where);
  if (!S_ISREG(lookup.found->status.st_mode)) throw NotARegularFile(directory, name, where);
  return std::move(*lookup.found);
}

FileHandle OpenDataFile(int directory, std::string_view name, int flags, ErrorCode otherwise,
                        SourcePlace where) {
  if ((flags & O_DIRECTORY) != 0) {
    const std::string path(name);
    const int fd = terminal::RetryOnInterrupt(
        [&] { return openat(directory, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
      const int error = errno;
      throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
    }
    return FileHandle(fd);
  }
  const terminal::FoundFile found = FindDataFile(directory, name, otherwise, where);
  const int fd = terminal::OpenFound(found, flags);
  if (fd < 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
  }
  return FileHandle(fd);
}

RunError FileError(ErrorCode code, int directory, std::string_view name, int error, SourcePlace where) {
  const std::string advice =
      code == ErrorCode::FileNotFound ? MissingFileAdvice(directory, name) : std::string(AdviceFor(code));
  return RunError(code, FileInFolder(name, directory) + ": " + std::strerror(error) + "; " + advice, where);
}

struct stat StatusOf(int fd, SourcePlace where) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw RunError(ErrorCode::DiskRead, {}, where);
  return status;
}

std::vector<terminal::FileIdentity> DataFileIdentities(const RunState& state) {
  std::vector<terminal::FileIdentity> known;
  struct stat status {};
  for (const FileHandle* file : {&state.RegisterFile, &state.RankingFile}) {
    if (file->IsOpen() && fstat(file->Get(), &status) == 0) known.push_back(terminal::IdentityOf(status));
  }
  const auto lookUp = [&known](int folder, std::string_view name) {
    if (const auto now = terminal::LookUpOnce(folder, name); now.found) {
      known.push_back(terminal::IdentityOf(now.found->status));
    }
  };
  lookUp(state.dataDirectory, RegisterFileName);
  if (state.RankingPlace.folder.IsOpen()) lookUp(state.RankingPlace.folder.Get(), state.RankingPlace.name);
  return known;
}

}  // namespace mvz::records
