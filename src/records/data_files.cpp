/*
 * Turns a name in a folder into an open handle in two steps: a lookup whose recorded status is
 * checked, then an open that takes the found file, not the name again. Failures at either step
 * leave as exceptions carrying the folder, the name and the caller's place. Only the open step
 * retries, and only while the file is busy.
 */
#include "records/data_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"

namespace mvz::records {
namespace {

// The pauses between two tries of a busy file grow to this.
constexpr int LongestBusyPauseMs = 100;

}  // namespace

system::FoundFile FindDataFile(int folder, std::string_view name, ErrorCode otherwise, SourcePlace where) {
  system::Lookup lookup = system::LookUpOnce(folder, name);
  // Asked before the other outcomes, so that a foreign link gets its own explanation whatever the
  // rest of the lookup holds.
  if (lookup.foreignLinkOwner) {
    throw system::FileRefusal(ErrorCode::FileAccessDenied, folder, name,
                              // TRANSLATORS: follows "MVZ.DAD in FOLDER: " (or MVZ.SAI); %u is the number of
                              // the link's owner.
                              Formatted(Translated("a symbolic link of another user (uid %u) on the way, not "
                                                   "followed; its owner or the folder's owner may remove it, then "
                                                   "put the data file itself there"),
                                        static_cast<unsigned>(*lookup.foreignLinkOwner)),
                              where);
  }
  if (!lookup.found) {
    throw system::FileError(system::OpenErrorCode(lookup.error, otherwise), folder, name, lookup.error, where);
  }
  if (!S_ISREG(lookup.found->status.st_mode)) {
    throw system::FileRefusal(ErrorCode::FileAccessDenied, folder, name,
                              // TRANSLATORS: follows "MVZ.DAD in FOLDER: " (or MVZ.SAI).
                              Translated("not a regular file (a FIFO, a device, a folder or a socket); it is not "
                                         "opened. Put the data file itself there"),
                              where);
  }
  return std::move(*lookup.found);
}

system::FileHandle OpenFoundDataFile(const system::FoundFile& found, int flags, int folder, std::string_view name,
                                     ErrorCode otherwise, SourcePlace where, const system::Pause& busy) {
  system::FileHandle file(system::OpenFound(found, flags));
  // The step adds the pause just spent before doubling it: 1, 2, 4 up to 64 ms make 127, then 599
  // pauses of 100 reach 60027 and end the loop. Time spent in the opens themselves is not counted.
  // Any errno but EWOULDBLOCK ends it at once.
  for (int waitedMs = 0, pauseMs = 1; !file.IsOpen() && errno == EWOULDBLOCK && waitedMs < BusyFilePatienceMs;
       waitedMs += pauseMs, pauseMs = std::min(2 * pauseMs, LongestBusyPauseMs)) {
    system::PauseFor(busy, pauseMs);
    file = system::FileHandle(system::OpenFound(found, flags));
  }
  if (!file.IsOpen()) {
    // Saved first, since the calls that build the error could change errno.
    const int error = errno;
    throw system::FileError(system::OpenErrorCode(error, otherwise), folder, name, error, where);
  }
  return file;
}

system::FileHandle OpenDataFile(int folder, std::string_view name, int flags, ErrorCode otherwise,
                                SourcePlace where, const system::Pause& busy) {
  // The temporary found file lives until the whole expression ends, so it outlasts every retry.
  return OpenFoundDataFile(FindDataFile(folder, name, otherwise, where), flags, folder, name, otherwise, where, busy);
}

system::FileHandle OpenFolder(int folder, std::string_view name, SourcePlace where) {
  const std::string path(name);
  // With O_NOFOLLOW and O_DIRECTORY, a link or a plain file under this name fails the open instead
  // of being used.
  system::FileHandle opened(system::OpenIn(folder, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!opened.IsOpen()) {
    const int error = errno;
    throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), folder, name, error, where);
  }
  return opened;
}

}  // namespace mvz::records
