#include "records/rebuild_lock.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "records/data_files.hpp"
#include "system/file_error.hpp"
#include "system/file_lookup.hpp"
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

// A failure at the lock file that is neither another run holding the lock
// nor a lock file that cannot be trusted: said as itself.
[[noreturn]] void LockFileFailed(int dataDirectory, int error) {
  throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), dataDirectory, LockFileName, error);
}

// What stands at the lock file's name, opened: the lock file to lock, or
// one that is not to be trusted (nobody is waited for, the ranking is left
// to the next test, and nothing of it is touched), or none yet.
struct OpenedLockFile {
  system::FileHandle file;
  bool trusted = true;
};

OpenedLockFile Untrusted() { return {system::FileHandle(), false}; }

// A new lock file, made only by this run, its group and bits set on the new
// descriptor before anyone else can open it; none when another run made one
// just now (EEXIST). Any other failure ends the run.
system::FileHandle CreateLockFile(int dataDirectory, const struct stat& registerStatus) {
  const std::string name(LockFileName);
  system::FileHandle file(system::RetryOnInterrupt([&] {
    return openat(dataDirectory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!file.IsOpen()) {
    if (errno == EEXIST) return file;
    LockFileFailed(dataDirectory, errno);
  }
  // Until its bits are set only this user can open it. Its group is the
  // register's where this user may give it that; otherwise its group is
  // let in nowhere.
  mode_t mode = LockFileModeFor(registerStatus.st_mode);
  const struct stat made = system::StatusOf({file.Get(), dataDirectory, LockFileName});
  if (made.st_gid != registerStatus.st_gid &&
      fchown(file.Get(), static_cast<uid_t>(-1), registerStatus.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(0070);
  }
  if (fchmod(file.Get(), mode) != 0) {
    const int error = errno;
    // A lock file nobody else could open would leave every later ranking to
    // the next test: ours, just made, it goes again (if the name is still it).
    struct stat there {};
    if (fstatat(dataDirectory, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        system::IdentityOf(there) == system::IdentityOf(made)) {
      (void)unlinkat(dataDirectory, name.c_str(), 0);
    }
    LockFileFailed(dataDirectory, error);
  }
  return file;
}

// A lock file found in the folder is used as it is, never changed: only a
// regular file with no other name, reached through no link, fit for the
// register (LockFileFlaw) and open to this user for reading and writing.
// Anything else may be someone's file or a trap, and is not trusted.
OpenedLockFile OpenLockFile(int dataDirectory, const struct stat& registerStatus) {
  for (int attempt = 0; attempt < MostReopenings; ++attempt) {
    const system::Lookup lookup = system::LookUpOnce(dataDirectory, LockFileName);
    if (!lookup.found) {
      if (lookup.foreignLinkOwner) return Untrusted();
      if (lookup.error != ENOENT) LockFileFailed(dataDirectory, lookup.error);
      system::FileHandle made = CreateLockFile(dataDirectory, registerStatus);
      if (made.IsOpen()) return {std::move(made), true};
      continue;  // another run made it just now
    }
    const system::FoundFile& found = *lookup.found;
    if (found.link || !S_ISREG(found.status.st_mode) || found.status.st_nlink != 1 ||
        !LockFileFlaw(found.status, registerStatus).empty()) {
      return Untrusted();
    }
    system::FileHandle file(system::OpenFound(found, O_RDWR));
    if (!file.IsOpen()) {
      const int error = errno;
      if (error == ENOENT || error == ESTALE) continue;  // removed or replaced meanwhile
      if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) return Untrusted();
      LockFileFailed(dataDirectory, error);
    }
    return {std::move(file), true};
  }
  return Untrusted();
}

enum class LockTry { Had, HeldByAnother, NotLockable };

LockTry TryLock(int fd, int dataDirectory) {
  flock lock = WholeFileWriteLock();
  if (system::RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return LockTry::Had;
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return LockTry::HeldByAnother;
  // A file system that keeps no such locks: the lock file cannot serve.
  if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return LockTry::NotLockable;
  LockFileFailed(dataDirectory, error);
}

// True when `fd` is the file that the name stands for now.
bool StillTheLockFile(int fd, int dataDirectory) {
  const auto now = system::LookUpOnce(dataDirectory, LockFileName);
  if (!now.found && !now.foreignLinkOwner && now.error != ENOENT) LockFileFailed(dataDirectory, now.error);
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
    OpenedLockFile opened = OpenLockFile(dataDirectory, registerStatus);
    if (!opened.trusted) {
      state_ = LockState::Untrusted;
      return;
    }
    for (;;) {
      const LockTry tried = TryLock(opened.file.Get(), dataDirectory);
      if (tried == LockTry::Had) break;
      if (tried == LockTry::NotLockable) {
        state_ = LockState::Untrusted;
        return;
      }
      if (waitedMs >= patienceMs) {
        state_ = LockState::HeldByAnother;
        return;
      }
      if (busy) {
        busy(pauseMs);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      }
      waitedMs += pauseMs;
      pauseMs = std::min(2 * pauseMs, LongestLockPauseMs);
    }
    if (StillTheLockFile(opened.file.Get(), dataDirectory)) {
      file_ = std::move(opened.file);
      state_ = LockState::Held;
      return;
    }
    // Removed or replaced while we waited: a lock on the old file keeps
    // nobody out.
  }
  state_ = LockState::HeldByAnother;
}

}  // namespace mvz::records
