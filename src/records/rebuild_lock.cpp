#include "records/rebuild_lock.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "records/data_files.hpp"
#include "system/file_error.hpp"
#include "system/file_lookup.hpp"
#include "system/stop_check.hpp"
#include "system/system_calls.hpp"

namespace mvz::records {
namespace {

// A lock file replaced this often while it is being locked is given up on.
constexpr int MostReopenings = 100;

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
  if (system::RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return true;
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return false;
  throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), dataDirectory, LockFileName, error);
}

// True when `user` belongs to `group`, by the user database.
bool MemberOf(uid_t user, gid_t group) {
  std::array<char, 16384> text{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, text.data(), text.size(), &found) != 0 || found == nullptr) return false;
  if (entry.pw_gid == group) return true;
  std::array<gid_t, 1024> groups{};
  int count = static_cast<int>(groups.size());
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// Whether `user` may write a file with `status`, by its bits, as the kernel
// decides it: the owner's bits for its owner, the group's for a member, the
// others' for everyone else.
bool MayWriteByBits(uid_t user, const struct stat& status) {
  if (user == 0) return true;
  if (user == status.st_uid) return (status.st_mode & S_IWUSR) != 0;
  if (MemberOf(user, status.st_gid)) return (status.st_mode & S_IWGRP) != 0;
  return (status.st_mode & S_IWOTH) != 0;
}

// A new lock file, made only by this run, or none (errno says why).
system::FileHandle CreateLockFile(int dataDirectory, const struct stat& registerStatus) {
  const std::string name(LockFileName);
  system::FileHandle file(system::RetryOnInterrupt([&] {
    return openat(dataDirectory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!file.IsOpen()) return file;
  // Until its bits are set only this user can open it. Its group is the
  // register's where this user may give it that; otherwise its group is
  // let in nowhere.
  mode_t mode = LockFileModeFor(registerStatus.st_mode);
  if (system::StatusOf({file.Get(), dataDirectory, LockFileName}).st_gid != registerStatus.st_gid &&
      fchown(file.Get(), static_cast<uid_t>(-1), registerStatus.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(0070);
  }
  if (fchmod(file.Get(), mode) != 0) {
    throw system::FileError(ErrorCode::DiskWrite, dataDirectory, LockFileName, errno);
  }
  return file;
}

// The lock file open for reading and writing, or none when this user may
// not use it (it lets readers in, it is another user's link, or this user
// may not open it) or, with errno EWOULDBLOCK, cannot open it yet (another
// holds a lease on it).
system::FileHandle OpenLockFile(int dataDirectory, const struct stat& registerStatus) {
  for (int attempt = 0; attempt < MostReopenings; ++attempt) {
    const system::Lookup lookup = system::LookUpOnce(dataDirectory, LockFileName);
    if (!lookup.found && lookup.error == ENOENT) {
      system::FileHandle made = CreateLockFile(dataDirectory, registerStatus);
      if (made.IsOpen() || errno != EEXIST) return made;
      continue;  // another run made it just now
    }
    errno = 0;  // only a busy lock file is worth trying again
    if (!lookup.found || !S_ISREG(lookup.found->status.st_mode)) return {};
    const bool mine = lookup.found->status.st_uid == geteuid();
    if (!mine && !LockFileFlaw(lookup.found->status, registerStatus).empty()) {
      errno = 0;
      return {};
    }
    system::FileHandle file(system::OpenFound(*lookup.found, O_RDWR));
    // Our own lock file gets the bits the register's calls for now.
    if (file.IsOpen() && mine) (void)fchmod(file.Get(), LockFileModeFor(registerStatus.st_mode));
    return file;
  }
  return {};
}

// True when `fd` is the file that the name stands for now.
bool StillTheLockFile(int fd, int dataDirectory) {
  const auto now = system::LookUpOnce(dataDirectory, LockFileName);
  return now.found &&
         system::IdentityOf(now.found->status) == system::IdentityOf(system::StatusOf({fd, dataDirectory, LockFileName}));
}

}  // namespace

mode_t LockFileModeFor(mode_t registerMode) {
  mode_t mode = 0600;  // whoever makes it may write the register
  if ((registerMode & S_IWGRP) != 0) mode |= 0060;
  if ((registerMode & S_IWOTH) != 0) mode |= 0006;
  return mode;
}

std::string LockFileFlaw(const struct stat& lock, const struct stat& registerStatus) {
  std::array<char, 16> mode{};
  std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(lock.st_mode & 07777));
  if (!MayWriteByBits(lock.st_uid, registerStatus)) {
    return Formatted(Translated("it belongs to uid %u, who may not write MVZ.DAD"),
                     static_cast<unsigned>(lock.st_uid));
  }
  if ((lock.st_mode & 0006) != 0 && (registerStatus.st_mode & S_IWOTH) == 0) {
    return Formatted(Translated("anyone may open it (mode %s)"), mode.data());
  }
  if ((lock.st_mode & 0060) != 0 &&
      ((registerStatus.st_mode & S_IWGRP) == 0 || lock.st_gid != registerStatus.st_gid)) {
    return Formatted(Translated("its group (gid %u, mode %s) may open it but not write MVZ.DAD"),
                     static_cast<unsigned>(lock.st_gid), mode.data());
  }
  return {};
}

RebuildLock::RebuildLock(int dataDirectory, const struct stat& registerStatus, const BusyWait& busy,
                         int patienceMs) {
  int waitedMs = 0;
  int pauseMs = 1;
  for (int attempt = 0; attempt < MostReopenings; ++attempt) {
    system::FileHandle file = OpenLockFile(dataDirectory, registerStatus);
    if (!file.IsOpen()) {
      // A lease another holds on the lock file keeps it as busy as a lock.
      if (errno != EWOULDBLOCK || waitedMs >= patienceMs) return;
      system::PauseFor(busy, pauseMs);
      waitedMs += pauseMs;
      pauseMs = std::min(2 * pauseMs, LongestLockPauseMs);
      continue;
    }
    while (!TryLock(file.Get(), dataDirectory)) {
      if (waitedMs >= patienceMs) return;
      system::PauseFor(busy, pauseMs);
      waitedMs += pauseMs;
      pauseMs = std::min(2 * pauseMs, LongestLockPauseMs);
    }
    if (StillTheLockFile(file.Get(), dataDirectory)) {
      file_ = std::move(file);
      return;
    }
    // Removed or replaced while we waited: a lock on the old file keeps
    // nobody out.
  }
}

}  // namespace mvz::records
