/*
 * Allocates page-aligned buffers and fills memory from a file offset, leaving the descriptor's own
 * position alone.
 */
#include "records/data_window.hpp"

#include <unistd.h>

#include <new>

#include "mvz/run_error.hpp"
#include "system/system_calls.hpp"

namespace mvz::records {

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(size) {
  // A size of 5000 takes 8192 bytes, though Size() still says 5000; zero takes one page, as
  // aligned_alloc may answer zero with null.
  const std::size_t rounded = (size + WindowAlignment - 1) / WindowAlignment * WindowAlignment;
  bytes_.reset(static_cast<char*>(std::aligned_alloc(WindowAlignment, rounded == 0 ? WindowAlignment : rounded)));
  if (!bytes_) throw std::bad_alloc();
}

std::size_t ReadWindow(int fd, char* into, std::size_t length, off_t offset) {
  std::size_t done = 0;
  // pread may give less than asked before the file's end.
  while (done < length) {
    const ssize_t count = system::RetryOnInterrupt(
        [&] { return pread(fd, into + done, length - done, offset + static_cast<off_t>(done)); });
    if (count < 0) throw RunError(ErrorCode::DiskRead);
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return done;
}

}  // namespace mvz::records
