// Windows of a data file read with pread into buffers of their own: a file
// of any size costs the same memory, and a file that shrinks while it is read
// only ends sooner (a mapping would fault instead).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace mvz::records {

// The page size the buffers and the read offsets are aligned to: the kernel
// copies into an aligned buffer several times faster.
inline constexpr std::size_t WindowAlignment = 4096;

// A buffer aligned to WindowAlignment.
class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(std::size_t size);

  [[nodiscard]] char* Data() const { return bytes_.get(); }
  [[nodiscard]] std::size_t Size() const { return size_; }

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, Free> bytes_;
  std::size_t size_ = 0;
};

// Reads up to `length` bytes at `offset` into `into`; fewer only where the
// file ends. A failed read is run-time error 100.
std::size_t ReadWindow(int fd, char* into, std::size_t length, off_t offset);

}  // namespace mvz::records
