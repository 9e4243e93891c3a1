/*
 * Wraps the kernel calls for files, folders, locks and process facts, reporting failure mostly as
 * false or -1 with the reason in errno. Many wrappers first ask InjectedFailureFor whether the
 * call is to fail, through Made for whole calls and LengthToMove for reads and writes, which can
 * also be cut short. Calls that pass go through RetryOnInterrupt. WriteAll and ReadUpTo loop over
 * partial transfers. The /proc helpers turn a descriptor into a path, so an open file can be
 * reopened, named or linked.
 */
#include "mvz/system/system_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>

#include <array>
#include <vector>

#include "system/call_seam.hpp"

namespace mvz::system {
namespace {

// The call, unless the failure seam has it fail: then -1, with its errno.
template <typename Call>
auto Made(CallKind kind, Call call) -> decltype(call()) {
  // Asked once for each wrapped call, before the retries, so a call repeated after a signal does
  // not ask again.
  if (const auto failure = InjectedFailureFor(kind)) {
    errno = failure->error;
    return -1;
  }
  return RetryOnInterrupt(call);
}

// How many of `length` bytes a read or write is to move: all of them, or
// the first half where the seam makes it stop short; -1 (errno set) where
// the seam makes it fail.
ssize_t LengthToMove(CallKind kind, std::size_t length) {
  const auto failure = InjectedFailureFor(kind);
  if (!failure) return static_cast<ssize_t>(length);
  // Half of 5 bytes is 2, but half of one byte would be 0, which a reader takes for the end of the
  // file; so a length below 2 fails with ENOSPC instead.
  if (failure->shortened && length >= 2) return static_cast<ssize_t>(length / 2);
  errno = failure->shortened ? ENOSPC : failure->error;
  return -1;
}

ssize_t WriteSome(int fd, std::string_view bytes, std::optional<off_t> offset) {
  const ssize_t length = LengthToMove(CallKind::Write, bytes.size());
  if (length < 0) return -1;
  const auto size = static_cast<std::size_t>(length);
  return RetryOnInterrupt(
      [&] { return offset ? pwrite(fd, bytes.data(), size, *offset) : write(fd, bytes.data(), size); });
}

}  // namespace

// On failure the bytes already written stay in the file, and the caller is not told how many there
// were.
bool WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset,
              const std::function<bool()>& whenNotReady) {
  while (!bytes.empty()) {
    const ssize_t written = WriteSome(fd, bytes, offset);
    if (written < 0 && errno == EAGAIN && whenNotReady) {
      if (whenNotReady()) continue;
      // The callback may have changed errno, so the reason is set again before giving up.
      errno = EAGAIN;
      return false;
    }
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;  // no progress and no reason given
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // With 10 bytes for offset 100 and 4 written, the next round writes the other 6 at 104.
    // Without an offset the kernel moves the file position itself.
    if (offset) *offset += written;
  }
  return true;
}

ssize_t WriteOnce(int fd, std::string_view bytes) { return WriteSome(fd, bytes, std::nullopt); }

// True does not promise the space: a file system or kernel without this call also counts as
// success, so later writes can still run out of room. The file's visible size stays as it was.
bool SetBlocksAside(int fd, off_t offset, off_t length) {
  if (const auto failure = InjectedFailureFor(CallKind::Allocate)) {
    errno = failure->error;
    return false;
  }
  // Not made again when a signal interrupts it: a long one is only a head
  // start, and the run may have been asked to stop.
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0 || errno == EOPNOTSUPP || errno == ENOSYS ||
         errno == EINTR;
}

// Names are added to those already in the vector, and on failure the ones read so far remain
// there.
bool NamesIn(FileHandle folder, std::vector<std::string>& names) {
  // The listing is a read of the folder (one that stops short is simply
  // read on).
  if (const auto failure = InjectedFailureFor(CallKind::Read); failure && !failure->shortened) {
    errno = failure->error;
    return false;
  }
  // fdopendir takes the descriptor over only when it succeeds, so the handle gives it up after the
  // null check; from then on closedir closes it.
  DIR* const listing = fdopendir(folder.Get());
  if (listing == nullptr) return false;
  (void)folder.Release();  // the listing's now
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, and it
    // must be zero beforehand.
    errno = 0;
    const dirent* const entry = readdir(listing);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  closedir(listing);
  errno = error;
  return error == 0;
}

// Holds all the copies at once, since closing each before taking the next would only prove that
// one is free. The answer is true for that moment only. A negative count would turn into a huge
// size and make reserve throw.
bool DescriptorsLeft(int count) {
  std::vector<int> taken;
  taken.reserve(static_cast<std::size_t>(count));
  bool left = true;
  for (int i = 0; i < count && left; ++i) {
    // A copy of descriptor 0, which is always open by the time a run begins.
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      left = false;
    } else {
      taken.push_back(fd);
    }
  }
  for (const int fd : taken) close(fd);
  return left;
}

int OpenIn(int folder, const std::string& name, int flags, mode_t mode) {
  return Made(CallKind::Open, [&] { return openat(folder, name.c_str(), flags, mode); });
}

// Moves the descriptor's file position as well, which matters to a later write without an offset.
// Past the last data it gives -1 with ENXIO.
off_t NextDataAt(int fd, off_t offset) { return lseek(fd, offset, SEEK_DATA); }

// A result below the length asked for means the end of the file was reached. An error gives -1
// even when earlier rounds had read something.
ssize_t ReadUpTo(int fd, char* into, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t asked = LengthToMove(CallKind::Read, length - done);
    if (asked < 0) return -1;
    const ssize_t count =
        RetryOnInterrupt([&] { return pread(fd, into + done, static_cast<std::size_t>(asked), offset); });
    if (count < 0) return -1;
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
    offset += count;
  }
  return static_cast<ssize_t>(done);
}

off_t OffsetOf(int fd) { return lseek(fd, 0, SEEK_CUR); }

bool CutTo(int fd, off_t length) {
  return Made(CallKind::Truncate, [&] { return ftruncate(fd, length); }) == 0;
}

int StatusFlagsOf(int fd) { return fcntl(fd, F_GETFL); }

bool SetStatusFlags(int fd, int flags) { return fcntl(fd, F_SETFL, flags) == 0; }

bool StatusOfOpen(int fd, struct stat& status) {
  return Made(CallKind::Status, [&] { return fstat(fd, &status); }) == 0;
}

bool StatusIn(int folder, const std::string& name, struct stat& status) {
  return Made(CallKind::Status, [&] { return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) == 0;
}

bool MayUseIn(int folder, const std::string& name, int mode) {
  return faccessat(folder, name.c_str(), mode, AT_EACCESS) == 0;
}

uid_t RunningUser() { return geteuid(); }
gid_t RunningGroup() { return getegid(); }
int ProcessNumber() { return static_cast<int>(getpid()); }

std::string MachineName() {
  std::array<char, 256> host{};
  // The last byte is held back and stays zero, so a name cut to fit still ends properly.
  if (gethostname(host.data(), host.size() - 1) != 0) return {};
  return host.data();
}

// The salt counts only in the fallback, when the kernel has no random bytes ready. There it keeps
// two calls in the same clock tick apart: the multiplier is odd, so different salts give different
// products, and adding 1 lets salt 0 contribute too.
std::uint64_t RandomBits(std::uint64_t salt) {
  std::uint64_t random = 0;
  if (RetryOnInterrupt([&] { return getrandom(&random, sizeof random, GRND_NONBLOCK); }) ==
      static_cast<ssize_t>(sizeof random)) {
    return random;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ ((salt + 1) * 0x9E3779B97F4A7C15u);
}

std::optional<off_t> FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<off_t>(limit.rlim_cur);
}

void StartWriteBack(int fd, off_t from, off_t length) {
#ifdef __linux__
  (void)sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)from;
  (void)length;
#endif
}

bool RemoveIn(int folder, const std::string& name) {
  return Made(CallKind::Unlink, [&] { return unlinkat(folder, name.c_str(), 0); }) == 0;
}

bool RenameIn(int folder, const std::string& from, const std::string& to) {
  return Made(CallKind::Rename, [&] { return renameat(folder, from.c_str(), folder, to.c_str()); }) == 0;
}

// Unlike RenameIn, which replaces an existing `to`, this fails with EEXIST, so only one of several
// processes can make the same name.
bool LinkIn(int folder, const std::string& from, const std::string& to) {
  return Made(CallKind::Link, [&] { return linkat(folder, from.c_str(), folder, to.c_str(), 0); }) == 0;
}

bool LinkOpenFileIn(int fd, int folder, const std::string& name) {
  // The first form needs a privilege; the second needs /proc.
  if (Made(CallKind::Link, [&] { return linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH); }) == 0) return true;
  // Saved now because the check of /proc below can overwrite errno. An existing name would stop
  // the second form as well, so EEXIST ends the attempt here.
  const int first = errno;
  if (first == EEXIST) return false;
  // Without /proc the first form's reason is the one to give.
  if (!ProcIsMounted()) {
    errno = first;
    return false;
  }
  const std::string self = DescriptorPath(fd);
  return Made(CallKind::Link, [&] { return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW); }) ==
         0;
}

int OpenUnnamedIn(int folder, mode_t mode) {
#ifdef O_TMPFILE
  if (const auto failure = InjectedFailureFor(CallKind::UnnamedFile)) {
    errno = failure->error;
    return -1;
  }
  // O_TMPFILE takes a folder, hence ".", and the file has no name until LinkOpenFileIn gives it
  // one. Without O_EXCL among the flags, that later link is allowed.
  return OpenIn(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
  (void)folder;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool GiveTo(int fd, uid_t owner, gid_t group) {
  return Made(CallKind::Ownership, [&] { return fchown(fd, owner, group); }) == 0;
}

bool SetModeOf(int fd, mode_t mode) {
  return Made(CallKind::Ownership, [&] { return fchmod(fd, mode); }) == 0;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool ProcIsMounted() {
  return Made(CallKind::ProcFolder, [] { return access("/proc/self/fd", X_OK); }) == 0;
}

// Reopens the file behind the descriptor even if its name has since been given to another, with
// flags and a file position of its own.
int OpenThroughProc(int fd, int flags) {
  if (const auto failure = InjectedFailureFor(CallKind::ProcFolder)) {
    errno = failure->error;
    return -1;
  }
  return OpenIn(AT_FDCWD, DescriptorPath(fd), flags);
}

std::string PathOfOpen(int fd) {
  if (InjectedFailureFor(CallKind::ProcFolder)) return {};
  std::array<char, 4097> path{};
  const std::string link = DescriptorPath(fd);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size());
  // readlink adds no terminating zero and cuts a long path silently, so a completely filled array
  // counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  return {path.data(), static_cast<std::size_t>(length)};
}

// Does not wait: a lock held elsewhere gives false at once. The lock belongs to the open file
// description, so a second open in the same process conflicts too, and closing another descriptor
// of the file does not drop it.
bool TryLockWholeFile(int fd) {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  lock.l_pid = 0;  // required for open-file-description locks
  return Made(CallKind::Lock, [&] { return fcntl(fd, F_OFD_SETLK, &lock); }) == 0;
}

// The steps are not undone: if the last one fails, the descriptor is left non-blocking.
bool MakeNonBlockingAndPrivate(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

bool SyncToDisk(int fd) {
  return Made(CallKind::Sync, [fd] { return fsync(fd); }) == 0;
}

}  // namespace mvz::system
