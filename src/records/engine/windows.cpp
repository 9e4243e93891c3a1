/*
 * Page-aligned buffers that grow on demand, and reads at an offset that fill them; failures of
 * either become exceptions.
 */
#include "engine/windows.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "engine/tuning.hpp"
#include "mvz/system/system_calls.hpp"

namespace mvz::records::engine {

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(size) {
  // Rounded up to whole pages, at least one even for size 0: if PageSize is 4096, 5000 gives 8192.
  const std::size_t rounded = std::max<std::size_t>(PageSize, (size + PageSize - 1) / PageSize * PageSize);
  bytes_.reset(static_cast<char*>(std::aligned_alloc(PageSize, rounded)));
  if (!bytes_) throw std::bad_alloc();
}

char* AtLeast(AlignedBuffer& buffer, std::size_t size) {
  // Growing copies nothing: the old contents and pointers to them are gone.
  if (buffer.Size() < size) buffer = AlignedBuffer(size);
  return buffer.Data();
}

std::size_t ReadWindow(const system::NamedFile& file, char* into, std::size_t length, off_t offset) {
  const ssize_t done = system::ReadUpTo(file.fd, into, length, offset);
  if (done < 0) throw file.Error(ErrorCode::DiskRead, errno);
  return static_cast<std::size_t>(done);
}

}  // namespace mvz::records::engine
