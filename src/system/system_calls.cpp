/*
 * Thin wrappers over write, pwrite, fallocate and fsync that reduce each outcome to a bool, with
 * the reason for a false left in errno.
 */
#include "system/system_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace mvz::system {

bool WriteAll(int fd, std::string_view bytes, std::optional<off_t> offset,
              const std::function<bool()>& whenNotReady) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnInterrupt([&] {
      return offset ? pwrite(fd, bytes.data(), bytes.size(), *offset) : write(fd, bytes.data(), bytes.size());
    });
    if (written < 0 && errno == EAGAIN && whenNotReady) {
      if (whenNotReady()) continue;
      // The callback may have changed errno, so the reason is put back before giving up.
      errno = EAGAIN;
      return false;
    }
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;  // no progress and no reason given
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // pwrite leaves the file's own offset alone, so the position advances here: 10 bytes at 100
    // with 4 written leaves 6 for 104.
    if (offset) *offset += written;
  }
  return true;
}

bool SetBlocksAside(int fd, off_t offset, off_t length) {
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0 || errno == EOPNOTSUPP || errno == ENOSYS ||
         errno == EINTR;
}

bool SyncToDisk(int fd) {
  return RetryOnInterrupt([fd] { return fsync(fd); }) == 0;
}

}  // namespace mvz::system
