// The one place where a system call can be made to fail on purpose. Every
// call of the platform library asks, just before it is made, whether it is
// to fail instead. The program's own build answers no, always
// (calls_as_made.cpp); a test program links a definition of its own in its
// place, which fails the calls it chooses (a failure schedule), so that what
// the program does after a failed write, flush, open or rename can be shown
// in a test. Nothing in the program reads a file, a variable or an option
// for it: the answer is fixed when the program is linked.
#pragma once

#include <cstdint>
#include <optional>

namespace mvz::system {

// The kinds of call the schedule counts and fails, each counted on its own.
enum class CallKind : std::uint8_t {
  Open,         // open, openat (a new unnamed file included)
  Read,         // read, pread, and the listing of a folder
  Write,        // write, pwrite
  Sync,         // fsync
  Truncate,     // ftruncate
  Allocate,     // fallocate
  Rename,       // renameat
  Link,         // linkat
  Unlink,       // unlinkat
  Lock,         // the whole-file lock (fcntl)
  Status,       // fstat, fstatat
  Ownership,    // fchown, fchmod
  ProcFolder,   // the kernel's /proc/self/fd: a lookup there, or whether it is mounted
  UnnamedFile,  // O_TMPFILE: whether this folder's file system makes unnamed files
};
inline constexpr int CallKinds = static_cast<int>(CallKind::UnnamedFile) + 1;

struct InjectedFailure {
  int error = 0;           // the errno the call fails with
  bool shortened = false;  // a write or read does only the first half of its bytes instead
};

// Asked before each call of `kind`: the failure to give instead of making
// it, or none (always none in the program).
std::optional<InjectedFailure> InjectedFailureFor(CallKind kind);

}  // namespace mvz::system
