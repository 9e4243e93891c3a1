#include "engine/worker_pool.hpp"

#include <algorithm>
#include <csignal>
#include <utility>

namespace mvz::records::engine {
namespace {

// The work keeps its buffers on the heap, and a thread with a small stack
// starts sooner.
constexpr std::size_t StackSize = std::size_t{1} << 20;

struct Start {
  WorkerPool* pool;
  unsigned index;
};

}  // namespace

WorkerPool::~WorkerPool() {
  LetGo();
  for (const pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void WorkerPool::LetGo() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
}

void WorkerPool::StartUpTo(unsigned count) {
  if (threads_.size() + 1 >= count) return;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, StackSize);
  // New threads take the creator's mask: everything is blocked while they
  // are made, then the caller's own mask comes back.
  sigset_t everything;
  sigset_t previous;
  sigfillset(&everything);
  pthread_sigmask(SIG_SETMASK, &everything, &previous);
  for (auto index = static_cast<unsigned>(threads_.size()) + 1; index < count; ++index) {
    auto* start = new Start{this, index};
    pthread_t thread{};
    if (pthread_create(&thread, &attributes, &WorkerPool::Serve, start) != 0) {
      delete start;
      break;  // the threads started so far share the work
    }
    threads_.push_back(thread);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
}

void* WorkerPool::Serve(void* argument) {
  const Start start = *static_cast<Start*>(argument);
  delete static_cast<Start*>(argument);
  start.pool->ServeOne(start.index);
  return nullptr;
}

void WorkerPool::ServeOne(unsigned index) {
  std::uint64_t served = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || pass_ != served; });
    if (ending_) return;
    served = pass_;
    if (index >= wanted_) continue;
    const std::function<void(unsigned)>& work = *work_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      work(index);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--busy_ == 0) done_.notify_one();
  }
}

unsigned WorkerPool::Ready(unsigned count) {
  if (ending_) return 1;  // let go: the caller works alone
  StartUpTo(count);
  return 1 + std::min(count > 0 ? count - 1 : 0, Threads());
}

void WorkerPool::Run(unsigned count, const std::function<void(unsigned)>& work) {
  const unsigned helpers = Ready(count) - 1;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    wanted_ = helpers + 1;
    busy_ = helpers;
    failure_ = nullptr;
    ++pass_;
  }
  if (helpers > 0) wake_.notify_all();
  std::exception_ptr own;
  try {
    work(0);
  } catch (...) {
    own = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  work_ = nullptr;
  if (own) std::rethrow_exception(own);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace mvz::records::engine
