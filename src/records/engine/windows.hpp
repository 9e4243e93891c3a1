// Windows of a data file, read with pread into buffers of their own: a file
// of any size costs the same memory, and a file that shrinks while it is
// read only ends sooner (a mapping of it would fault instead).
#pragma once

#include "inside.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mvz/system/file_error.hpp"

namespace mvz::records::engine {

// A buffer aligned to the page.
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

// The windows of the threads that share a pass, one each, kept from one
// pass to the next.
using Windows = std::vector<AlignedBuffer>;

// A buffer of at least `size` bytes: `buffer` itself when it is big enough,
// else a new one in its place.
char* AtLeast(AlignedBuffer& buffer, std::size_t size);

// Reads up to `length` bytes of `file` at `offset` into `into`; fewer only
// where the file ends. A failed read is run-time error 100 naming the file.
std::size_t ReadWindow(const system::NamedFile& file, char* into, std::size_t length, off_t offset);

}  // namespace mvz::records::engine
