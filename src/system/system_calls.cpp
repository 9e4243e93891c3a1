#include "mvz/system/system_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace mvz::system {

bool WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset,
              const std::function<bool()>& whenNotReady) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnInterrupt([&] {
      return offset ? pwrite(fd, bytes.data(), bytes.size(), *offset) : write(fd, bytes.data(), bytes.size());
    });
    if (written < 0 && errno == EAGAIN && whenNotReady) {
      if (whenNotReady()) continue;
      errno = EAGAIN;
      return false;
    }
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;  // no progress and no reason given
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (offset) *offset += written;
  }
  return true;
}

bool SetBlocksAside(int fd, off_t offset, off_t length) {
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0 || errno == EOPNOTSUPP || errno == ENOSYS ||
         errno == EINTR;
}

bool NamesIn(FileHandle folder, std::vector<std::string>& names) {
  DIR* const listing = fdopendir(folder.Get());
  if (listing == nullptr) return false;
  (void)folder.Release();  // the listing's now
  for (;;) {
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
  return RetryOnInterrupt([&] { return openat(folder, name.c_str(), flags, mode); });
}

ssize_t ReadUpTo(int fd, char* into, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t count = RetryOnInterrupt([&] { return pread(fd, into + done, length - done, offset); });
    if (count < 0) return -1;
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
    offset += count;
  }
  return static_cast<ssize_t>(done);
}

bool TryLockWholeFile(int fd) {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  lock.l_pid = 0;  // required for open-file-description locks
  return RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &lock); }) == 0;
}

bool MakeNonBlockingAndPrivate(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

bool SyncToDisk(int fd) {
  return RetryOnInterrupt([fd] { return fsync(fd); }) == 0;
}

}  // namespace mvz::system
