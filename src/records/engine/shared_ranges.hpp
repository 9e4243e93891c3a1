// The ranges of a pass over a file, taken in turn by the threads that share
// the pass. A range whose result makes every later one needless (a
// malformed word, a character 26, an answer found) ends the pass there:
// later ranges are not begun, and those already begun are told so when they
// ask.
#pragma once

#include "inside.hpp"

#include <atomic>
#include <cstddef>
#include <optional>

#include "engine/line_scanner.hpp"
#include "engine/options.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/system/stop_check.hpp"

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

  // Has the pool's threads (`threads` of them, the caller among them, once
  // it has done `alongside`) read the ranges with `read`(thread, range),
  // which says whether that range ends the pass. A failure on any thread
  // ends the pass: the others take no more ranges and leave theirs when
  // they next ask.
  template <typename Read>
  void ReadWith(WorkerPool& pool, unsigned threads, const Alongside& alongside, Read read) {
    pool.RunAsTheyCome(threads, [&](unsigned thread) {
      try {
        if (thread == 0 && alongside) alongside();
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

// One pass over the ranges of `cut` in `pass`: each range is read by one
// of `threads` threads (cut.Threads(options)), through its own window, with
// `read`(scanner, begin, end, thread, range, shared), which says whether
// that range ends the pass. `stop` is asked at least once, however the
// ranges fall to the threads, and then now and then on the caller's thread,
// which does `alongside` before it reads.
template <typename Read>
void ScanRanges(WorkerPool& pool, Windows& windows, const PassOver& pass, const RangeCut& cut, unsigned threads,
                const Options& options, const system::StopCheck& stop, const Alongside& alongside, Read read) {
  const std::size_t windowSize = options.WindowSizeFor(pass.dataEnd);
  if (windows.size() < threads) windows.resize(threads);
  SharedRanges shared(cut.Count());
  if (stop) stop();
  shared.ReadWith(pool, threads, alongside, [&](unsigned thread, std::size_t range) {
    LineScanner scanner(pass, AtLeast(windows[thread], windowSize), windowSize, thread == 0 && stop ? &stop : nullptr);
    return read(scanner, cut.Begin(range), cut.End(range), thread, range, shared);
  });
}

}  // namespace mvz::records::engine
