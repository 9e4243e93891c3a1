// The register's lock: while one process holds it, no other appends to the
// register or rebuilds the ranking, so candidates at the same time in one
// folder lose nothing.
#pragma once

#include <functional>

#include "mvz/file_handle.hpp"

namespace mvz::records {

// Called while another run holds the lock, before it is tried again: waits
// `pauseMs` milliseconds (the caller shows why, and may end the run from
// there on a key or a signal). Without one the wait is a plain pause.
using BusyWait = std::function<void(int pauseMs)>;

// The pauses between two tries of a lock that is held grow from 1 ms to
// this: a rebuild is usually over in a few milliseconds, and a lock held
// for long costs only a few wake-ups a second.
inline constexpr int LongestLockPauseMs = 100;

class RegisterLock {
 public:
  // Waits until this process holds the lock on what is MVZ.DAD in
  // `dataDirectory` at that moment. A missing register is run-time error 2.
  //
  // The lock is a write lock of the open file description (F_OFD_SETLK) on
  // a descriptor opened for reading and writing, so only those who may write
  // the register can hold it. If the name has been given to another file
  // (a register saved by an editor, sed -i) by the time the lock is ours,
  // the new file is opened and locked instead.
  explicit RegisterLock(int dataDirectory, const BusyWait& busy = {});

  RegisterLock(RegisterLock&&) noexcept = default;
  RegisterLock& operator=(RegisterLock&&) noexcept = default;
  // Closing the lock's own descriptor releases it.
  ~RegisterLock() = default;

  [[nodiscard]] bool Held() const { return file_.IsOpen(); }
  // The locked register, open for reading and writing: appends go here.
  [[nodiscard]] int Fd() const { return file_.Get(); }

 private:
  FileHandle file_;
};

}  // namespace mvz::records
