// How the engine's passes are shared out and cut up. The program uses the
// machine's defaults; the tests cut files into many small pieces to reach
// every boundary.
#pragma once

#include "inside.hpp"

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/first_numbers.hpp"
#include "engine/tuning.hpp"

namespace mvz::records::engine {

struct Options {
  unsigned threads = 1;
  std::size_t rangeSize = RangeSize;
  std::size_t windowSize = WindowSize;
  std::size_t bufferSize = OutputBufferSize;  // of the new ranking
  std::int64_t writeBackStep = WriteBackStep;
  std::uint64_t bigRanking = BigRanking;  // of the new ranking, in bytes
  // How the register's first numbers are read: the fastest way this
  // processor has, unless a test asks for another to compare them.
  FirstNumberReader firstNumbers = FastestFirstNumberReader();

  // A thread per CPU this process may run on (its affinity), at most
  // MostThreads; one on one core or when the affinity cannot be read.
  static Options ForThisMachine();

  // Sizes and offsets in a file are reckoned in off_t: a file may hold
  // more bytes than a size_t can count on a 32-bit machine.

  // The ranges a file of `size` bytes is cut into, in bytes each.
  [[nodiscard]] off_t RangeSizeFor(off_t size) const {
    const off_t even = (size + static_cast<off_t>(MostRanges) - 1) / static_cast<off_t>(MostRanges);
    return std::max<off_t>({static_cast<off_t>(rangeSize), even, 1});
  }
  // The window for a file of `size` bytes: no bigger than the file needs,
  // so that a small folder costs small buffers.
  [[nodiscard]] std::size_t WindowSizeFor(off_t size) const {
    const auto page = static_cast<off_t>(PageSize);
    const off_t needed = (std::max<off_t>(size, 1) + page - 1) / page * page;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::min(static_cast<off_t>(windowSize), needed)));
  }
};

// The bytes up to `end` of a file cut into the ranges a pass shares out:
// range k is [Begin(k), End(k)).
struct RangeCut {
  RangeCut(const Options& options, off_t end)
      : end_(end),
        size_(options.RangeSizeFor(end)),
        count_(static_cast<std::size_t>(std::max<off_t>(1, (end + size_ - 1) / size_))) {}

  [[nodiscard]] std::size_t Count() const { return count_; }
  [[nodiscard]] off_t Begin(std::size_t range) const { return static_cast<off_t>(range) * size_; }
  [[nodiscard]] off_t End(std::size_t range) const { return std::min(end_, Begin(range) + size_); }
  // Threads a pass over them takes: no more than there are ranges.
  [[nodiscard]] unsigned Threads(const Options& options) const {
    return static_cast<unsigned>(std::clamp<std::size_t>(count_, 1, std::max(options.threads, 1U)));
  }

 private:
  off_t end_;
  off_t size_;
  std::size_t count_;
};

}  // namespace mvz::records::engine
