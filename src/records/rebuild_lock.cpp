#include "records/rebuild_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "mvz/system/data_file_names.hpp"
#include "mvz/system/file_attributes.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/stop_check.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "records/data_files.hpp"

namespace mvz::records {
namespace {

// A lock file replaced this often while it is being locked is given up on.
constexpr int MostReopenings = 100;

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
  bool busy = false;  // another holds a lease on it: try again after a pause
};

OpenedLockFile Untrusted() { return {system::FileHandle(), false}; }
OpenedLockFile Busy() { return {system::FileHandle(), true, true}; }

// A new lock file, made only by this run, its group and bits set on the new
// descriptor before anyone else can open it; none when another run made one
// just now (EEXIST). Any other failure ends the run.
system::FileHandle CreateLockFile(int dataDirectory, const struct stat& registerStatus) {
  const std::string name(LockFileName);
  system::FileHandle file(
      system::OpenIn(dataDirectory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.IsOpen()) {
    if (errno == EEXIST) return file;
    LockFileFailed(dataDirectory, errno);
  }
  // Until its bits are set only this user can open it. Its group is the
  // register's where this user may give it that; otherwise its group is
  // let in nowhere, unless the folder is shared through an access control
  // list: the new file then carries the list its owner chose, its group bits
  // are the list's mask, and clearing them would shut out those it lets in.
  mode_t mode = LockFileModeFor(registerStatus.st_mode);
  const struct stat made = system::StatusOf({file.Get(), dataDirectory, LockFileName});
  if (made.st_gid != registerStatus.st_gid &&
      !system::GiveTo(file.Get(), static_cast<uid_t>(-1), registerStatus.st_gid) &&
      !system::HasAccessControlList(file.Get())) {
    mode &= ~static_cast<mode_t>(0070);
  }
  if (!system::SetModeOf(file.Get(), mode)) {
    const int error = errno;
    // A lock file nobody else could open would leave every later ranking to
    // the next test: ours, just made, it goes again (if the name is still it).
    struct stat there {};
    if (system::StatusIn(dataDirectory, name, there) && system::IdentityOf(there) == system::IdentityOf(made)) {
      (void)system::RemoveIn(dataDirectory, name);
    }
    LockFileFailed(dataDirectory, error);
  }
  return file;
}

// A lock file found in the folder is used as it is, never changed: only a
// regular file with no other name, reached through no link, fit for the
// register (LockFileFlaw) and open to this user for reading and writing.
// Anything else may be someone's file or a trap, and is not trusted. One
// that another holds a lease on cannot be opened yet: it is busy.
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
        !LockFileFlaw(found.status, registerStatus, system::HasAccessControlList(found.file.Get())).empty()) {
      return Untrusted();
    }
    // Whether this user may use it is the kernel's to tell (its groups now,
    // access control lists): the open itself asks. It is only ever locked
    // without waiting, so it stays non-blocking.
    system::FileHandle file(system::OpenFound(found, O_RDWR | O_NONBLOCK));
    if (!file.IsOpen()) {
      const int error = errno;
      if (error == ENOENT || error == ESTALE) continue;  // removed or replaced meanwhile
      if (error == EWOULDBLOCK) return Busy();
      if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) return Untrusted();
      LockFileFailed(dataDirectory, error);
    }
    return {std::move(file), true};
  }
  return Untrusted();
}

enum class LockTry { Had, HeldByAnother, NotLockable };

LockTry TryLock(int fd, int dataDirectory) {
  if (system::TryLockWholeFile(fd)) return LockTry::Had;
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

std::string LockFileFlaw(const struct stat& lock, const struct stat& registerStatus, bool lockHasAcl) {
  std::array<char, 16> mode{};
  std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(lock.st_mode & 07777));
  // The others' bits are theirs whatever list the file carries.
  if ((lock.st_mode & 0006) != 0 && (registerStatus.st_mode & S_IWOTH) == 0) {
    // TRANSLATORS: %s is the lock file's mode in octal, such as 0666.
    return Formatted(Translated("anyone may open it (mode %s)"), mode.data());
  }
  // Without a list, the group bits are the owning group's own.
  if (!lockHasAcl && (lock.st_mode & 0060) != 0 &&
      ((registerStatus.st_mode & S_IWGRP) == 0 || lock.st_gid != registerStatus.st_gid)) {
    // TRANSLATORS: %u is the number of the lock file's group, %s its mode in octal.
    return Formatted(Translated("its group (gid %u, mode %s) may open it but not write MVZ.DAD"),
                     static_cast<unsigned>(lock.st_gid), mode.data());
  }
  return {};
}

std::string UnusableLockFileNote(int dataDirectory) {
  const system::Lookup lookup = system::LookUpOnce(dataDirectory, LockFileName);
  std::string why;
  std::optional<uid_t> owner;
  system::FileAttribute attribute = system::FileAttribute::None;
  if (lookup.foreignLinkOwner) {
    why = Formatted(Translated("a symbolic link of another user (uid %u)"),
                    static_cast<unsigned>(*lookup.foreignLinkOwner));
    owner = lookup.foreignLinkOwner;
  } else if (!lookup.found) {
    return {};  // gone by now: the next test makes a new one
  } else {
    const system::FoundFile& found = *lookup.found;
    owner = found.link ? found.link->st_uid : found.status.st_uid;
    if (found.link) {
      why = Translated("a symbolic link");
    } else if (!S_ISREG(found.status.st_mode)) {
      why = Translated("not a regular file");
    } else if (found.status.st_nlink != 1) {
      why = Translated("another name of a file that has more (a hard link)");
    } else if (attribute = system::AttributeOf(dataDirectory, LockFileName);
               attribute != system::FileAttribute::None) {
      why = attribute == system::FileAttribute::Immutable ? Translated("it has the immutable attribute")
                                                          : Translated("it has the append-only attribute");
    } else {
      const system::Lookup register_ = system::LookUpOnce(dataDirectory, system::RegisterFileName);
      const std::string flaw =
          register_.found
              ? LockFileFlaw(found.status, register_.found->status, system::HasAccessControlList(found.file.Get()))
              : std::string();
      why = !flaw.empty() ? flaw : std::string(Translated("a file this user may not open for writing, or lock"));
    }
  }
  // Who may remove it, as the kernel decides: anyone who may write the
  // folder, but in a sticky folder only the file's owner, the folder's, and
  // root.
  struct stat folder {};
  if (!system::StatusIn(dataDirectory, ".", folder)) folder.st_mode = 0;
  const bool sticky = (folder.st_mode & S_ISVTX) != 0;
  std::string who;
  if (attribute != system::FileAttribute::None) {
    // Not even its owner may remove such a file.
    who = Translated("only root can take the attribute off (chattr -a -i) and remove it; a rebuild then makes a "
                     "new one");
  } else if (system::MayUseIn(dataDirectory, ".", W_OK | X_OK) &&
             system::MayRemoveFrom(folder, owner.value_or(static_cast<uid_t>(-1)), system::RunningUser())) {
    who = Translated("you may remove it yourself (rm MVZ.LCK) while no test is running; a rebuild makes a new one");
  } else if (sticky) {
    who = Formatted(Translated("only its owner (uid %u), the folder's owner (uid %u) or root may remove it; a "
                               "rebuild then makes a new one"),
                    static_cast<unsigned>(owner.value_or(0)), static_cast<unsigned>(folder.st_uid));
  } else {
    who = Translated("whoever may write the folder may remove it; a rebuild then makes a new one");
  }
  return system::FileRefusalText(
      dataDirectory, LockFileName,
      Formatted(Translated("cannot serve as the ranking's lock file (%s); the result is recorded, and the "
                           "ranking waits for a test after it is removed: %s"),
                why.c_str(), who.c_str()));
}

namespace {

// The lock's patience: pauses that double up to LongestLockPauseMs, each
// through the one wait (so every key and signal acts), until it is spent.
class Patience {
 public:
  explicit Patience(int totalMs) : totalMs_(totalMs) {}
  // Pauses once more; false, without a pause, once the patience is spent.
  bool PauseAgain(const BusyWait& busy) {
    if (waitedMs_ >= totalMs_) return false;
    system::PauseFor(busy, pauseMs_);
    waitedMs_ += pauseMs_;
    pauseMs_ = std::min(2 * pauseMs_, LongestLockPauseMs);
    return true;
  }

 private:
  int totalMs_;
  int waitedMs_ = 0;
  int pauseMs_ = 1;
};

}  // namespace

RebuildLock::RebuildLock(int dataDirectory, const struct stat& registerStatus, const BusyWait& busy,
                         int patienceMs) {
  Patience patience(patienceMs);
  for (int attempt = 0; attempt < MostReopenings; ++attempt) {
    OpenedLockFile opened = OpenLockFile(dataDirectory, registerStatus);
    // A lease another holds on the lock file keeps it as busy as a lock.
    while (opened.busy) {
      if (!patience.PauseAgain(busy)) {
        state_ = LockState::HeldByAnother;
        return;
      }
      opened = OpenLockFile(dataDirectory, registerStatus);
    }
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
      if (!patience.PauseAgain(busy)) {
        state_ = LockState::HeldByAnother;
        return;
      }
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
