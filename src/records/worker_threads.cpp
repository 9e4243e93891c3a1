#include "records/worker_threads.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <system_error>

namespace mvz::records {

unsigned WorkerThreadCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  const int count = CPU_COUNT(&allowed);
  return std::clamp(static_cast<unsigned>(count), 1U, MostWorkerThreads);
}

WorkerThreads::WorkerThreads(unsigned count, std::function<void(unsigned)> work) : work_(std::move(work)) {
  if (count <= 1) return;
  // New threads inherit the creator's mask: block everything while they are
  // made, then give the main thread its own mask back.
  sigset_t everything;
  sigset_t previous;
  sigfillset(&everything);
  pthread_sigmask(SIG_SETMASK, &everything, &previous);
  threads_.reserve(count - 1);
  for (unsigned index = 1; index < count; ++index) {
    try {
      threads_.emplace_back([this, index] {
        try {
          work_(index);
        } catch (...) {
          const std::lock_guard<std::mutex> guard(failureMutex_);
          if (!failure_) failure_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;  // the threads started so far share the work
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

WorkerThreads::~WorkerThreads() { JoinAll(); }

void WorkerThreads::JoinAll() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerThreads::Join() {
  JoinAll();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace mvz::records
