// The register's lock: while one process holds it, no other appends to the
// register or rebuilds the ranking, so candidates at the same time in one
// folder lose nothing.
#pragma once

#include "mvz/file_handle.hpp"

namespace mvz::records {

class RegisterLock {
 public:
  // Waits until this process holds the lock on MVZ.DAD in `dataDirectory`.
  // A missing register is run-time error 2.
  explicit RegisterLock(int dataDirectory);

  RegisterLock(RegisterLock&&) noexcept = default;
  RegisterLock& operator=(RegisterLock&&) noexcept = default;
  // Closing the lock's own descriptor releases it.
  ~RegisterLock() = default;

  [[nodiscard]] bool Held() const { return file_.IsOpen(); }

 private:
  // A descriptor of its own: flock belongs to one open file description, so
  // the lock cannot be dropped by closing some other handle on the register.
  FileHandle file_;
};

}  // namespace mvz::records
