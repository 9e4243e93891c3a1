#include "records/data_files.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "system/system_calls.hpp"

namespace mvz::records {

namespace {

RunError NotARegularFile(int directory, std::string_view name, SourcePlace where) {
  return RunError(ErrorCode::FileAccessDenied,
                  FileInFolder(name, directory) +
                      ": not a regular file (a FIFO, a device, a folder or a socket); it is not opened. "
                      "Put the data file itself there",
                  where);
}

}  // namespace

system::FoundFile FindDataFile(int directory, std::string_view name, ErrorCode otherwise, SourcePlace where) {
  system::Lookup lookup = system::LookUpOnce(directory, name);
  if (lookup.foreignLinkOwner) {
    throw RunError(ErrorCode::FileAccessDenied,
                   FileInFolder(name, directory) + ": a symbolic link of another user (uid " +
                       std::to_string(*lookup.foreignLinkOwner) +
                       ") on the way, not followed; its owner or the folder's owner may remove it, then put "
                       "the data file itself there",
                   where);
  }
  if (!lookup.found) throw FileError(OpenErrorCode(lookup.error, otherwise), directory, name, lookup.error, where);
  if (!S_ISREG(lookup.found->status.st_mode)) throw NotARegularFile(directory, name, where);
  return std::move(*lookup.found);
}

system::FileHandle OpenDataFile(int directory, std::string_view name, int flags, ErrorCode otherwise,
                        SourcePlace where) {
  if ((flags & O_DIRECTORY) != 0) {
    const std::string path(name);
    const int fd = system::RetryOnInterrupt(
        [&] { return openat(directory, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
      const int error = errno;
      throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
    }
    return system::FileHandle(fd);
  }
  const system::FoundFile found = FindDataFile(directory, name, otherwise, where);
  const int fd = system::OpenFound(found, flags);
  if (fd < 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, otherwise), directory, name, error, where);
  }
  return system::FileHandle(fd);
}

struct stat StatusOf(int fd, SourcePlace where) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw RunError(ErrorCode::DiskRead, {}, where);
  return status;
}

std::vector<system::FileIdentity> DataFileIdentities(const RunState& state) {
  std::vector<system::FileIdentity> known;
  struct stat status {};
  for (const system::FileHandle* file : {&state.RegisterFile, &state.RankingFile}) {
    if (file->IsOpen() && fstat(file->Get(), &status) == 0) known.push_back(system::IdentityOf(status));
  }
  const auto lookUp = [&known](int folder, std::string_view name) {
    if (const auto now = system::LookUpOnce(folder, name); now.found) {
      known.push_back(system::IdentityOf(now.found->status));
    }
  };
  lookUp(state.dataDirectory, RegisterFileName);
  if (state.RankingPlace.folder.IsOpen()) lookUp(state.RankingPlace.folder.Get(), state.RankingPlace.name);
  return known;
}

}  // namespace mvz::records
