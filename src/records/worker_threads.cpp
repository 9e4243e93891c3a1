#include "records/worker_threads.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>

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
  // Small stacks: the work keeps its buffers on the heap, and a thread with
  // a small stack starts sooner.
  constexpr std::size_t StackSize = std::size_t{1} << 20;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, StackSize);
  // New threads inherit the creator's mask: block everything while they are
  // made, then give the main thread its own mask back.
  sigset_t everything;
  sigset_t previous;
  sigfillset(&everything);
  pthread_sigmask(SIG_SETMASK, &everything, &previous);
  starts_.reserve(count - 1);
  threads_.reserve(count - 1);
  for (unsigned index = 1; index < count; ++index) {
    starts_.push_back(Start{this, index});
    pthread_t thread{};
    if (pthread_create(&thread, &attributes, &WorkerThreads::Run, &starts_.back()) != 0) break;
    threads_.push_back(thread);  // the threads started so far share the work
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
}

void* WorkerThreads::Run(void* start) {
  const Start& self = *static_cast<Start*>(start);
  try {
    self.owner->work_(self.index);
  } catch (...) {
    const std::lock_guard<std::mutex> guard(self.owner->failureMutex_);
    if (!self.owner->failure_) self.owner->failure_ = std::current_exception();
  }
  return nullptr;
}

WorkerThreads::~WorkerThreads() { JoinAll(); }

void WorkerThreads::JoinAll() {
  for (const pthread_t thread : threads_) pthread_join(thread, nullptr);
  threads_.clear();
}

void WorkerThreads::Join() {
  JoinAll();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace mvz::records
