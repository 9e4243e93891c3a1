#include "records/register_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {
namespace {

flock WholeFileWriteLock() {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  lock.l_pid = 0;  // required for open-file-description locks
  return lock;
}

// True once the lock is ours, false while another holds it.
bool TryLock(int fd, int dataDirectory) {
  flock lock = WholeFileWriteLock();
  if (terminal::RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return true;
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return false;
  throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), dataDirectory, RegisterFileName, error);
}

// True when `fd` is the file that the name stands for now.
bool StillTheRegister(int fd, int dataDirectory) {
  const struct stat locked = StatusOf(fd);
  struct stat named {};
  const std::string name(RegisterFileName);
  if (fstatat(dataDirectory, name.c_str(), &named, 0) != 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, ErrorCode::DiskRead), dataDirectory, RegisterFileName, error);
  }
  return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace

RegisterLock::RegisterLock(int dataDirectory, const BusyWait& busy) {
  for (;;) {
    FileHandle file = OpenDataFile(dataDirectory, RegisterFileName, O_RDWR);
    for (int pauseMs = 1; !TryLock(file.Get(), dataDirectory); pauseMs = std::min(2 * pauseMs, LongestLockPauseMs)) {
      if (busy) {
        busy(pauseMs);
      } else {
        poll(nullptr, 0, pauseMs);
      }
    }
    if (StillTheRegister(file.Get(), dataDirectory)) {
      file_ = std::move(file);
      return;
    }
    // Replaced while we waited: the lock on the old file protects nothing.
  }
}

}  // namespace mvz::records
