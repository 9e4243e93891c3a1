// How a pass over a data file is shared out among threads.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <functional>

#include "records/worker_threads.hpp"

namespace mvz::records {

// Asked now and then by the thread that started a long pass (never by its
// helpers): ends the run by throwing when the candidate or a signal has
// asked to stop (Ctrl-C, SIGTERM...). Empty: nothing to ask.
using StopCheck = std::function<void()>;

struct ScanOptions {
  unsigned threads = 1;
  // Bytes of the file each piece of work begins lines in; a file no longer
  // than this is read by the calling thread alone.
  std::size_t rangeSize = 1 << 20;
  // Bytes each thread reads at a time.
  std::size_t windowSize = 1 << 18;
  StopCheck stopCheck = {};

  static ScanOptions ForThisMachine(StopCheck stopCheck = {}) {
    ScanOptions options{WorkerThreadCount()};
    options.stopCheck = std::move(stopCheck);
    return options;
  }
};

// The ranges a file of `size` bytes is cut into: never more than a few
// thousand, so their results take little memory whatever the size.
inline std::size_t RangeSizeFor(off_t size, const ScanOptions& options) {
  constexpr off_t MostRanges = 4096;
  const off_t even = (size + MostRanges - 1) / MostRanges;
  return std::max<std::size_t>({options.rangeSize, static_cast<std::size_t>(even), 1});
}

// The window for a file of `size` bytes: no bigger than the file needs, so a
// small folder costs small buffers.
inline std::size_t WindowSizeFor(off_t size, const ScanOptions& options) {
  // In file offsets until it is known to be no bigger than a window: a file
  // may be larger than a size_t can count on a 32-bit machine.
  const off_t needed = (std::max<off_t>(size, 1) + 4095) / 4096 * 4096;
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(options.windowSize), needed)));
}

}  // namespace mvz::records
