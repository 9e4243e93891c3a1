// The threads the engine's passes share, started once and kept, with
// nothing to do, until the pool ends: one run's passes cost one start of
// each thread. They may be started in the background, ahead of the passes,
// by the first of them. Every signal is blocked on them, so that the
// program's handlers run on its one main thread.
#pragma once

#include "inside.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/thread_placement.hpp"
#include "mvz/engine/engine.hpp"

namespace mvz::records::engine {

// Alongside, the work the calling thread does first: engine.hpp.

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Starts the threads for passes of `count` (the caller among them) without
  // waiting for them: the first one starts the others, then each runs
  // `onStart` with its index (to make its buffers ready) before it takes
  // work. A pass waits for the threads to have been started.
  void StartInBackground(unsigned count, std::function<void(unsigned)> onStart);

  // Runs work(0) on the calling thread and work(1) to work(count - 1) on
  // threads of the pool, and returns once all have returned; then rethrows
  // the first failure of any of them (the caller's own first). Fewer run
  // when the system refuses more threads; the work must not count on all.
  void Run(unsigned count, const std::function<void(unsigned)>& work);

  // The same for work that threads may join late (taking shares as they
  // come): runs work(0) on the calling thread, and work(i) on the pool's
  // threads 1 to count - 1 that are there now and on those the background
  // start makes before work(0) returns; returns once all of those have
  // returned. A pass need not wait for the threads still being made.
  void RunAsTheyCome(unsigned count, const std::function<void(unsigned)>& work);

  // Starts threads for a pass of `count` (the caller among them) where
  // there are not so many yet, and says how many the pass will have.
  unsigned Ready(unsigned count);

  // Lets the threads go without waiting for them (the destructor does):
  // they end while the caller goes on with something else. No pass may
  // follow. The first thread to end does `last` (of the first call) on its
  // way out; with no thread to do it, it is let go undone with the pool. It
  // must not throw.
  void LetGo(std::function<void()> last = {});

  // Threads started so far.
  [[nodiscard]] unsigned Threads();

 private:
  struct Start {
    WorkerPool* pool;
    unsigned index;
  };
  // Starts threads `from` to `to` - 1.
  void Create(unsigned from, unsigned to);
  static void* Serve(void* start);
  void ServeOne(unsigned index);
  void WaitForStart(std::unique_lock<std::mutex>& lock);
  // Both kinds of pass: `helpers` threads are counted on, and threads up to
  // `wanted` - 1 may join while the caller's own share lasts.
  void RunPass(unsigned helpers, unsigned wanted, const std::function<void(unsigned)>& work);
  // Whether thread `index` takes part in the pass going on (the caller
  // holds the lock); one that joins is counted.
  bool TakesPart(unsigned index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::condition_variable started_;
  std::vector<pthread_t> threads_;
  // Each thread's start, read by it as it begins: kept by the pool, where
  // adding one moves none of the others, so that no thread takes memory
  // from the heap or gives it back to start.
  std::deque<Start> starts_;
  std::optional<ThreadPlacement> placement_;  // settled by the first thread made
  std::function<void(unsigned)> onStart_;
  std::function<void()> last_;  // done by the first thread that ends
  unsigned target_ = 0;      // threads the background start makes
  bool starting_ = false;    // the background start is not over
  const std::function<void(unsigned)>* work_ = nullptr;  // while a pass goes on
  unsigned counted_ = 0;     // threads 1 to counted_ take part in this pass
  unsigned wanted_ = 0;      // threads below it may join it while it is open
  bool open_ = false;        // the caller's own share is not done
  std::uint64_t pass_ = 0;   // passes begun
  unsigned busy_ = 0;        // threads of the pool still on this pass
  bool ending_ = false;
  std::exception_ptr failure_;
};

}  // namespace mvz::records::engine
