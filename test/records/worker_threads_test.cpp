#include "records/worker_threads.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <csignal>
#include <stdexcept>

#include "records_testing.hpp"

namespace mvz::records {
namespace {

// The thread count follows the CPUs the process may use: one on one core.
TEST(WorkerThreads, CountFollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
  }
  EXPECT_EQ(WorkerThreadCount(), std::min<unsigned>(static_cast<unsigned>(cpus.size()), MostWorkerThreads));
  for (const std::size_t allowed : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    if (allowed > cpus.size()) break;
    SCOPED_TRACE(allowed);
    // In a child, so the test's own mask stays as it was.
    const int status = testing::RunInChild([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &some);
      if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(200);
      _exit(static_cast<int>(WorkerThreadCount()));
    });
    EXPECT_EQ(status, static_cast<int>(allowed));
  }
}

// Signals reach the main thread only, and a failure on a thread comes back
// to the caller of Join.
TEST(WorkerThreads, ThreadsBlockSignalsAndHandTheirFailureBack) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  std::atomic<int> unblocked{0};
  std::atomic<int> ran{0};
  WorkerThreads threads(4, [&](unsigned index) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (!sigismember(&mask, SIGTERM) || !sigismember(&mask, SIGINT) || !sigismember(&mask, SIGHUP)) ++unblocked;
    ++ran;
    if (index == 2) throw std::runtime_error("thread 2 failed");
  });
  EXPECT_EQ(threads.Started(), 3U);
  EXPECT_THROW(threads.Join(), std::runtime_error);
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(unblocked.load(), 0);
  sigset_t own;
  pthread_sigmask(SIG_SETMASK, nullptr, &own);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    EXPECT_EQ(sigismember(&own, number), sigismember(&before, number)) << "the caller's own mask is given back";
  }
}

}  // namespace
}  // namespace mvz::records
