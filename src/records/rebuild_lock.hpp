// The lock that lets one rebuild of the ranking run at a time in a folder,
// so that candidates finishing together leave a ranking that counts them
// all. Appends to the register take no lock at all: a whole line written at
// the end of the file (O_APPEND) is never mixed with another, so a result is
// recorded whatever locks anyone holds.
//
// The lock is a write lock of the open file (F_OFD_SETLK) on a lock file
// MVZ.LCK beside the data files, which only those who may write the register
// can open at all: its permission bits give read and write to the classes of
// users that may write the register and nothing to anyone else (0660 where
// the register is 0664), in the register's group. Someone who may only read
// the register can therefore neither hold the lock nor keep the lock file
// from being opened.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "records/ranking.hpp"
#include "system/file_handle.hpp"

namespace mvz::records {

inline constexpr std::string_view LockFileName = "MVZ.LCK";

// The pauses between two tries of a lock that is held grow from 1 ms to
// this: a rebuild is usually over in a few milliseconds, and a lock held
// for long costs only a few wake-ups a second.
inline constexpr int LongestLockPauseMs = 100;

// The permission bits of the lock file for a register with `registerMode`:
// read and write for each class that may write the register, none for the
// others.
mode_t LockFileModeFor(mode_t registerMode);

// Empty when a lock file with the status `lock` can be opened by nobody but
// those who may write the register with the status `registerStatus` (its
// owner may write the register, and its bits open it to no class that may
// not); otherwise what is wrong with it, for a message.
std::string LockFileFlaw(const struct stat& lock, const struct stat& registerStatus);

class RebuildLock {
 public:
  // Tries for the lock on MVZ.LCK in `dataDirectory`, making the lock file
  // first if there is none (for the register with `registerStatus`). While
  // another run holds it (or another holds a lease on the lock file, which
  // keeps it from being opened), `busy` pauses between tries, for
  // `patienceMs` of pauses at most; a lock file this user may not open, or one that lets
  // readers in, is never waited for. Held() tells whether the lock was had.
  RebuildLock(int dataDirectory, const struct stat& registerStatus, const BusyWait& busy = {},
              int patienceMs = LockPatienceMs);

  RebuildLock(RebuildLock&&) noexcept = default;
  RebuildLock& operator=(RebuildLock&&) noexcept = default;
  // Closing the lock's own descriptor releases it.
  ~RebuildLock() = default;

  [[nodiscard]] bool Held() const { return file_.IsOpen(); }

 private:
  system::FileHandle file_;
};

}  // namespace mvz::records
