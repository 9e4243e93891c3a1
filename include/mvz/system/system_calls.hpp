// The system-call patterns every layer needs, written once: retrying a call
// that a signal interrupted, writing every byte of a buffer, setting blocks
// aside for it, and flushing a file to the disk.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/system/file_handle.hpp"

namespace mvz::system {

// Calls `call` again for as long as it fails with EINTR. Our signal handlers
// only record, so an interrupted call has nothing to undo.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Writes all of `bytes`, at `offset` when given (pwrite) or at the file's
// own offset otherwise. A write that stops short is taken up where it
// stopped. A descriptor that is not ready (non-blocking, EAGAIN) is waited
// for by `whenNotReady`, which gives false to give up (errno EAGAIN), or is a
// failure when there is none. False, with errno set, once one fails.
bool WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset = std::nullopt,
              const std::function<bool()>& whenNotReady = {});

// Sets aside the blocks of `length` bytes from `offset` of the file open as
// `fd`, without changing its size, so that a write there cannot find the
// disk full. A file system that cannot set blocks aside beforehand counts
// as done: its writes are simply made. False, with errno set, on any other
// failure (ENOSPC, EDQUOT, ...).
bool SetBlocksAside(int fd, off_t offset, off_t length);

// The names in the folder open (for reading) as `folder`, which the listing
// takes over, "." and ".." left out, added to `names`. False, with errno
// set, when the folder cannot be read.
bool NamesIn(FileHandle folder, std::vector<std::string>& names);

// True when `count` more descriptors could be opened now (the limit of open
// files leaves room for them); they are tried for and given back at once.
bool DescriptorsLeft(int count);

// Opens `name` in the folder open as `folder` (AT_FDCWD: the current one),
// retried when a signal interrupts it; the new descriptor, or -1 with errno
// set.
int OpenIn(int folder, const std::string& name, int flags, mode_t mode = 0);

// Reads up to `length` bytes at `offset` into `into`, fewer only where the
// file ends first; how many it read, or -1 with errno set.
ssize_t ReadUpTo(int fd, char* into, std::size_t length, off_t offset);

// Takes a write lock on the whole file open as `fd` without waiting (an open
// file description lock). False, with errno set, when it cannot be had now.
bool TryLockWholeFile(int fd);

// Makes the descriptor non-blocking and closed on exec. False, with errno
// set, when it cannot be (or is not open).
bool MakeNonBlockingAndPrivate(int fd);

// Flushes the file (or folder) open as `fd` to the disk. False, with errno
// set, when that fails.
bool SyncToDisk(int fd);

}  // namespace mvz::system
