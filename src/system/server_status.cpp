/*
 * Makes a network file system's client fetch size and modification time anew; the values are
 * dropped and only success is reported.
 */
#include "mvz/system/server_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "mvz/system/system_calls.hpp"

namespace mvz::system {

bool RefreshStatusFromServer(int fd) {
  struct statx status {};
  return RetryOnInterrupt([&] {
           return statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &status);
         }) == 0;
}

}  // namespace mvz::system
