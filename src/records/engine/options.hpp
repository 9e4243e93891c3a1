// How the engine's passes are shared out and cut up. The program uses the
// machine's defaults; the tests cut files into many small pieces to reach
// every boundary.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/tuning.hpp"

namespace mvz::records::engine {

struct Options {
  unsigned threads = 1;
  std::size_t rangeSize = RangeSize;
  std::size_t windowSize = WindowSize;
  std::size_t bufferSize = OutputBufferSize;  // of the new ranking
  std::int64_t writeBackStep = WriteBackStep;

  // A thread per CPU this process may run on (its affinity), at most
  // MostThreads; one on one core or when the affinity cannot be read.
  static Options ForThisMachine();

  // The ranges a file of `size` bytes is cut into, in bytes each.
  [[nodiscard]] std::size_t RangeSizeFor(off_t size) const {
    const auto even = static_cast<std::size_t>((size + static_cast<off_t>(MostRanges) - 1) / static_cast<off_t>(MostRanges));
    return std::max<std::size_t>({rangeSize, even, 1});
  }
  // The window for a file of `size` bytes: no bigger than the file needs,
  // so that a small folder costs small buffers.
  [[nodiscard]] std::size_t WindowSizeFor(off_t size) const {
    const auto needed = static_cast<std::size_t>(std::max<off_t>(size, 1));
    return std::max<std::size_t>(1, std::min(windowSize, (needed + PageSize - 1) / PageSize * PageSize));
  }
};

}  // namespace mvz::records::engine
