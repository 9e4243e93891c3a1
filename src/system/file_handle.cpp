/*
 * Closing resets the descriptor to -1, so a second call does nothing.
 */
#include "mvz/system/file_handle.hpp"

#include <unistd.h>

namespace mvz::system {

void FileHandle::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace mvz::system
