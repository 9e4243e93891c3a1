/*
 * Advises the kernel to drop the whole file's cached pages, ignoring any failure.
 */
#include "mvz/system/cached_pages.hpp"

#include <fcntl.h>

namespace mvz::system {

void DropCachedPages(int fd) {
#if defined(POSIX_FADV_DONTNEED)
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#else
  (void)fd;
#endif
}

}  // namespace mvz::system
