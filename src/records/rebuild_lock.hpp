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
// the register can therefore not hold the lock. The lock file is made once,
// by whichever run finds none, and never changed afterwards by anyone's
// run: what stands at its name may be a name of someone's own file. Nothing
// put there stops a test; at worst the ranking waits for a later one.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "mvz/records/ranking.hpp"
#include "mvz/system/file_handle.hpp"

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

// Empty when a lock file with the status `lock` lets in nobody who may not
// write the register with the status `registerStatus`, as far as its bits
// tell: its others' bits give nothing the register's do not, and, unless it
// carries an access control list (`lockHasAcl`, whose mask its group bits
// then are), its group bits give nothing to a group that may not write the
// register. Otherwise what is wrong with it, for a message. Its owner is
// not asked after: whoever it is, what they could do with it is hold the
// ranking up, as anything put at its name could.
std::string LockFileFlaw(const struct stat& lock, const struct stat& registerStatus, bool lockHasAcl = false);

// How a try for the lock ended.
enum class LockState {
  Held,
  HeldByAnother,  // still held by another run once the patience was spent
  // What stands at MVZ.LCK cannot serve as the lock file (another name of
  // someone's file, not a regular file, a link, another user's file that
  // readers of the register could hold, one this user may not open or
  // lock): it is left as it is, and nobody waits for it.
  Untrusted,
};

class RebuildLock {
 public:
  // Tries for the lock on MVZ.LCK in `dataDirectory`, making the lock file
  // first if there is none (for the register with `registerStatus`). While
  // another run holds it (or another holds a lease on the lock file, which
  // keeps it from being opened), `busy` pauses between tries, for
  // `patienceMs` of pauses at most; a lock file that cannot be trusted is
  // never waited for, and a lock file found there is never changed. State()
  // tells how it ended. Any other failure at the lock file (a disk error, a
  // full disk, no descriptor left) is the run-time error it gives.
  RebuildLock(int dataDirectory, const struct stat& registerStatus, const BusyWait& busy = {},
              int patienceMs = LockPatienceMs);

  RebuildLock(RebuildLock&&) noexcept = default;
  RebuildLock& operator=(RebuildLock&&) noexcept = default;
  // Closing the lock's own descriptor releases it.
  ~RebuildLock() = default;

  [[nodiscard]] bool Held() const { return state_ == LockState::Held; }
  [[nodiscard]] LockState State() const { return state_; }

 private:
  system::FileHandle file_;
  LockState state_ = LockState::HeldByAnother;
};

}  // namespace mvz::records
