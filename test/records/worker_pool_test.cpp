// The engine's threads: as many as the process may use CPUs (at most a
// few), started once and kept from one pass to the next, with every signal
// blocked on them, and a failure on any of them handed back to the caller.
#include "engine/worker_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/options.hpp"
#include "records_testing.hpp"

namespace mvz::records::engine {
namespace {

// The thread count follows the CPUs the process may use: one on one core.
TEST(WorkerPool, CountFollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
  }
  EXPECT_EQ(Options::ForThisMachine().threads, std::min<unsigned>(static_cast<unsigned>(cpus.size()), MostThreads));
  for (const std::size_t allowed : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    if (allowed > cpus.size()) break;
    SCOPED_TRACE(allowed);
    // In a child, so the test's own mask stays as it was.
    const int status = testing::RunInChild([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &some);
      if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(200);
      _exit(static_cast<int>(Options::ForThisMachine().threads));
    });
    EXPECT_EQ(status, static_cast<int>(allowed));
  }
}

// Signals reach the main thread only, and a failure on a thread comes back
// to the caller once every thread is done.
TEST(WorkerPool, ThreadsBlockSignalsAndHandTheirFailureBack) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  std::atomic<int> unblocked{0};
  std::atomic<int> ran{0};
  WorkerPool pool;
  EXPECT_THROW(pool.Run(4,
                        [&](unsigned index) {
                          if (index == 0) return;
                          sigset_t mask;
                          pthread_sigmask(SIG_SETMASK, nullptr, &mask);
                          if (!sigismember(&mask, SIGTERM) || !sigismember(&mask, SIGINT) ||
                              !sigismember(&mask, SIGHUP)) {
                            ++unblocked;
                          }
                          ++ran;
                          if (index == 2) throw std::runtime_error("thread 2 failed");
                        }),
               std::runtime_error);
  EXPECT_EQ(pool.Threads(), 3U);
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(unblocked.load(), 0);
  sigset_t own;
  pthread_sigmask(SIG_SETMASK, nullptr, &own);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    EXPECT_EQ(sigismember(&own, number), sigismember(&before, number)) << "the caller's own mask is given back";
  }
}

// The threads of one pass are those of the next: started once, each index
// on the same thread every time, the caller's work on the caller's thread.
TEST(WorkerPool, ThreadsAreKeptFromOnePassToTheNext) {
  WorkerPool pool;
  std::mutex mutex;
  std::vector<std::set<pthread_t>> threadsOf(5);
  for (int pass = 0; pass < 6; ++pass) {
    // Fewer threads in some passes: the others sit it out.
    const unsigned count = pass % 2 == 0 ? 5 : 3;
    std::atomic<unsigned> ran{0};
    pool.Run(count, [&](unsigned index) {
      const std::lock_guard<std::mutex> lock(mutex);
      threadsOf[index].insert(pthread_self());
      ++ran;
    });
    EXPECT_EQ(ran.load(), count) << "pass " << pass;
  }
  EXPECT_EQ(pool.Threads(), 4U);
  EXPECT_EQ(threadsOf[0], std::set<pthread_t>{pthread_self()});
  std::set<pthread_t> all;
  for (unsigned index = 1; index < 5; ++index) {
    EXPECT_EQ(threadsOf[index].size(), 1U) << "index " << index << " ran on more than one thread";
    all.insert(threadsOf[index].begin(), threadsOf[index].end());
  }
  EXPECT_EQ(all.size(), 4U);
}

// Started in the background, each thread makes itself ready once, on
// itself, before it takes any work; the passes then find them all.
TEST(WorkerPool, BackgroundStartReadiesEachThreadBeforeItsWork) {
  WorkerPool pool;
  std::mutex mutex;
  std::vector<pthread_t> readied(5);
  std::vector<int> readies(5, 0);
  pool.StartInBackground(5, [&](unsigned index) {
    const std::lock_guard<std::mutex> lock(mutex);
    readied[index] = pthread_self();
    ++readies[index];
  });
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<pthread_t> ran(5);
    std::vector<int> readyWhenRun(5, 0);
    pool.Run(5, [&](unsigned index) {
      const std::lock_guard<std::mutex> lock(mutex);
      ran[index] = pthread_self();
      readyWhenRun[index] = readies[index];
    });
    for (unsigned index = 1; index < 5; ++index) {
      EXPECT_EQ(readyWhenRun[index], 1) << "index " << index;
      EXPECT_TRUE(pthread_equal(ran[index], readied[index])) << "index " << index;
    }
  }
  EXPECT_EQ(pool.Threads(), 4U);
  EXPECT_EQ(readies[0], 0) << "the caller's thread is not the pool's";
}

// Each thread is started on a CPU of its own, away from the caller's, and
// then left free to run on any CPU the process may use, whichever way it
// was started.
TEST(WorkerPool, ThreadsMayRunOnEveryAllowedCpu) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "started in the background" : "started by the pass");
    WorkerPool pool;
    if (background) pool.StartInBackground(5, [](unsigned) {});
    std::mutex mutex;
    std::vector<unsigned> pinned;
    pool.Run(5, [&](unsigned index) {
      cpu_set_t mask;
      if (sched_getaffinity(0, sizeof mask, &mask) != 0 || !CPU_EQUAL(&mask, &allowed)) {
        const std::lock_guard<std::mutex> lock(mutex);
        pinned.push_back(index);
      }
    });
    EXPECT_EQ(pinned, std::vector<unsigned>{});
  }
}

// A pass that threads may join late does not wait for the background start:
// threads made while the caller's share lasts take part, each once, and
// none joins after the pass is over.
TEST(WorkerPool, ThreadsStillStartingJoinThePassLate) {
  WorkerPool pool;
  std::mutex mutex;
  pool.StartInBackground(5, [](unsigned) {});
  std::vector<int> joined(5, 0);
  pool.RunAsTheyCome(5, [&](unsigned index) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ++joined[index];
    }
    if (index != 0) return;
    // The caller's share lasts until every thread has come, however long a
    // loaded machine takes to start them (the limit is only against a hang).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (std::count(joined.begin(), joined.end(), 1) == 5) break;
      }
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(joined, std::vector<int>(5, 1));
  // A share that ends at once: whoever has come by then, each once.
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<int> ran(5, 0);
    pool.RunAsTheyCome(5, [&](unsigned index) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++ran[index];
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran[0], 1);
    for (const int times : ran) EXPECT_LE(times, 1) << "pass " << pass;
  }
}

// Once let go, the pool's threads take no more work: the caller does it alone.
TEST(WorkerPool, LetGoPoolLeavesTheWorkToTheCaller) {
  WorkerPool pool;
  std::atomic<unsigned> ran{0};
  pool.Run(3, [&](unsigned) { ++ran; });
  EXPECT_EQ(ran.load(), 3U);
  pool.LetGo();
  std::vector<unsigned> indices;
  pool.Run(3, [&](unsigned index) { indices.push_back(index); });
  EXPECT_EQ(indices, std::vector<unsigned>{0});
}

// What is left for the pool's way out is done once, by one of its threads
// and not by the caller; a pool without threads lets it go undone.
TEST(WorkerPool, LastWorkIsDoneOnceByAThreadOfThePool) {
  for (const unsigned threads : {2U, 5U}) {
    SCOPED_TRACE(threads);
    std::atomic<int> done{0};
    std::atomic<bool> onTheCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    {
      WorkerPool pool;
      pool.Run(threads, [](unsigned) {});
      pool.LetGo([&] {
        ++done;
        if (std::this_thread::get_id() == caller) onTheCaller = true;
      });
    }
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(onTheCaller.load());
  }
  auto kept = std::make_shared<int>(0);
  {
    WorkerPool pool;
    pool.LetGo([kept] { ++*kept; });
  }
  EXPECT_EQ(*kept, 0);
  EXPECT_EQ(kept.use_count(), 1);
}

}  // namespace
}  // namespace mvz::records::engine
