// The ranges of a pass over a file, taken in turn by the threads that share
// the pass. A range whose result makes every later one needless (a
// malformed word, a character 26, an answer found) ends the pass there:
// later ranges are not begun, and those already begun are told so when they
// ask.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "engine/worker_pool.hpp"

namespace mvz::records::engine {

class SharedRanges {
 public:
  explicit SharedRanges(std::size_t count) : lastNeeded_(count - 1) {}

  // The next range to read, or nothing once the needed ones are all taken.
  std::optional<std::size_t> Take() {
    const std::size_t range = next_.fetch_add(1);
    if (range > lastNeeded_.load()) return std::nullopt;
    return range;
  }
  // Whether `range` is still needed (asked now and then while it is read).
  [[nodiscard]] bool Needed(std::size_t range) const { return range <= lastNeeded_.load(std::memory_order_relaxed); }
  // No range after `range` is needed.
  void EndAt(std::size_t range) {
    std::size_t seen = lastNeeded_.load();
    while (range < seen && !lastNeeded_.compare_exchange_weak(seen, range)) {
    }
  }

  // Has the pool's threads (`threads` of them, the caller among them) read
  // the ranges with `read`(thread, range), which says whether that range
  // ends the pass. A failure on any thread ends the pass: the others take
  // no more ranges and leave theirs when they next ask.
  template <typename Read>
  void ReadWith(WorkerPool& pool, unsigned threads, Read read) {
    pool.Run(threads, [&](unsigned thread) {
      try {
        while (const std::optional<std::size_t> range = Take()) {
          if (read(thread, *range)) EndAt(*range);
        }
      } catch (...) {
        EndAt(0);
        throw;
      }
    });
  }

 private:
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> lastNeeded_;
};

}  // namespace mvz::records::engine
