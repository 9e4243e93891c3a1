// The system calls of the program, each written once with its retry: a
// call that a signal interrupted is made again, a write or a read that
// stops short is taken up where it stopped, and each asks the failure seam
// (call_seam.hpp) first, so that a test can make any of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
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
// Where the data after `offset` of a file with holes begins (lseek's
// SEEK_DATA), or -1 with errno set: ENXIO when only a hole follows.
off_t NextDataAt(int fd, off_t offset);

// One write of `bytes` at the file's own offset (O_APPEND: at its end), not
// taken up again if it stops short: what it wrote, or -1 with errno set.
// For a line that must not be split between two writes.
ssize_t WriteOnce(int fd, std::string_view bytes);

// The descriptor's own offset, or -1 with errno set.
off_t OffsetOf(int fd);

// Cuts (or stretches) the file open as `fd` to `length` bytes. False, with
// errno set, when that fails.
bool CutTo(int fd, off_t length);

// The status flags of the open file (O_APPEND, O_NONBLOCK...), or -1 with
// errno set; and setting them, false with errno set when that fails.
int StatusFlagsOf(int fd);
bool SetStatusFlags(int fd, int flags);

// The status of the file open as `fd`, or of `name` in `folder` (a link
// itself, never what it leads to). False, with errno set, when it cannot be
// had.
bool StatusOfOpen(int fd, struct stat& status);
bool StatusIn(int folder, const std::string& name, struct stat& status);

// True when the user running the program may use `name` in `folder` as
// `mode` (R_OK, W_OK, X_OK) asks, by the kernel's own check. False, with
// errno set, otherwise.
bool MayUseIn(int folder, const std::string& name, int mode);

// The effective user and group of the run, its process number, and the
// machine's name (empty when it has none to give).
uid_t RunningUser();
gid_t RunningGroup();
int ProcessNumber();
std::string MachineName();

// 64 random bits from the kernel; where it has none to give at once, bits
// of the process, the clock and `salt` instead, new for each call.
std::uint64_t RandomBits(std::uint64_t salt = 0);

// The largest file this process may write (the file-size limit), or none
// when it has no limit.
std::optional<off_t> FileSizeLimit();

// Starts the writing back of `length` bytes from `from` of the file open as
// `fd`, without waiting: only a head start, whatever goes wrong is for the
// flush to report.
void StartWriteBack(int fd, off_t from, off_t length);

// Removes the name `name` from `folder`; renames `from` to `to` there
// (replacing what `to` stood for); gives the file `from` the second name
// `to`. False, with errno set, when that fails.
bool RemoveIn(int folder, const std::string& name);
bool RenameIn(int folder, const std::string& from, const std::string& to);
bool LinkIn(int folder, const std::string& from, const std::string& to);

// Gives the open file `fd` a name, `name` in `folder`: an unnamed file
// (O_TMPFILE) is named so. False, with errno set, when it cannot be (EEXIST:
// the name is taken).
bool LinkOpenFileIn(int fd, int folder, const std::string& name);

// Opens a new file without a name in `folder` (O_TMPFILE), for writing; -1
// with errno set when it cannot be made. EOPNOTSUPP, EISDIR or EINVAL: the
// folder's file system makes no such files (or the system does not).
int OpenUnnamedIn(int folder, mode_t mode);

// Gives the open file to `owner` and `group` (-1: left as it is), and sets
// its permission bits. False, with errno set, when that is not allowed.
bool GiveTo(int fd, uid_t owner, gid_t group);
bool SetModeOf(int fd, mode_t mode);

// The path under /proc that stands for the open descriptor `fd`.
std::string DescriptorPath(int fd);

// True when /proc is there to reach descriptors through.
bool ProcIsMounted();

// Opens the very file `fd` stands for again, through /proc, with `flags`;
// -1 with errno set (ENOENT without /proc).
int OpenThroughProc(int fd, int flags);

// The path the descriptor `fd` was opened by (through /proc), or empty.
std::string PathOfOpen(int fd);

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
