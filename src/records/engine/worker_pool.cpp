#include "engine/worker_pool.hpp"

#include "mvz/system/threads.hpp"

#include <algorithm>
#include <utility>

namespace mvz::records::engine {
namespace {

// The work keeps its buffers on the heap, and a thread with a small stack
// starts sooner.
constexpr std::size_t StackSize = std::size_t{1} << 20;

}  // namespace

WorkerPool::~WorkerPool() {
  LetGo();
  std::unique_lock<std::mutex> lock(mutex_);
  WaitForStart(lock);
  const std::vector<pthread_t> threads = threads_;
  lock.unlock();
  for (const pthread_t thread : threads) system::JoinThread(thread);
}

void WorkerPool::LetGo(std::function<void()> last) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Only the first way out has work for it.
    if (last && !ending_) last_ = std::move(last);
    ending_ = true;
  }
  wake_.notify_all();
}

unsigned WorkerPool::Threads() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

void WorkerPool::WaitForStart(std::unique_lock<std::mutex>& lock) {
  started_.wait(lock, [this] { return !starting_; });
}

void WorkerPool::Create(unsigned from, unsigned to) {
  {
    // Before the first thread, by the thread that runs the passes.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!placement_) placement_ = ThreadPlacement::FromHere();
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, StackSize);
  // New threads take the creator's mask: everything is blocked while they
  // are made, then the creator's own mask comes back.
  {
    const system::SignalsHeldBack heldBack;
    for (unsigned index = from; index < to; ++index) {
      placement_->Place(attributes, index);
      Start* start = nullptr;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (starts_.size() <= index) starts_.resize(index + 1);
        start = &starts_[index];
        *start = Start{this, index};
      }
      pthread_t thread{};
      if (!system::StartThread(thread, attributes, &WorkerPool::Serve, start)) {
        break;  // the threads started so far share the work
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      threads_.push_back(thread);
    }
  }
  pthread_attr_destroy(&attributes);
}

void WorkerPool::StartInBackground(unsigned count, std::function<void(unsigned)> onStart) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (starting_ || ending_ || !threads_.empty() || count < 2) return;
    starting_ = true;
    target_ = count;
    onStart_ = std::move(onStart);
    // What the first thread needs to make the others, taken here: memory a
    // thread takes from the heap gives it a heap of its own, mapped while
    // the others run, and every mapping pauses them all.
    starts_.resize(count);
    threads_.reserve(count);
  }
  Create(1, 2);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    starting_ = false;  // not even the first one: the passes start their own
    started_.notify_all();
  }
}

void* WorkerPool::Serve(void* argument) {
  const Start start = *static_cast<const Start*>(argument);
  WorkerPool& pool = *start.pool;
  pool.placement_->Release();
  // The first thread of a background start makes the others; then each
  // makes itself ready.
  std::unique_lock<std::mutex> lock(pool.mutex_);
  const bool starter = start.index == 1 && pool.starting_;
  lock.unlock();
  if (starter) {
    pool.Create(2, pool.target_);
    lock.lock();
    pool.starting_ = false;
    pool.started_.notify_all();
    lock.unlock();
  }
  if (pool.onStart_) pool.onStart_(start.index);
  pool.ServeOne(start.index);
  return nullptr;
}

void WorkerPool::ServeOne(unsigned index) {
  std::uint64_t served = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || pass_ != served; });
    if (ending_) {
      const std::function<void()> last = std::exchange(last_, nullptr);
      lock.unlock();
      if (last) last();
      return;
    }
    served = pass_;
    if (!TakesPart(index)) continue;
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
  std::unique_lock<std::mutex> lock(mutex_);
  if (ending_) return 1;  // let go: the caller works alone
  WaitForStart(lock);
  const auto started = static_cast<unsigned>(threads_.size());
  lock.unlock();
  if (started + 1 < count) Create(started + 1, count);
  return 1 + std::min(count > 0 ? count - 1 : 0, Threads());
}

bool WorkerPool::TakesPart(unsigned index) {
  if (work_ == nullptr) return false;  // the pass is over
  if (index <= counted_) return true;
  if (!open_ || index >= wanted_) return false;
  ++busy_;
  return true;
}

void WorkerPool::Run(unsigned count, const std::function<void(unsigned)>& work) {
  const unsigned helpers = Ready(count) - 1;
  RunPass(helpers, helpers + 1, work);
}

void WorkerPool::RunAsTheyCome(unsigned count, const std::function<void(unsigned)>& work) {
  // Threads still being made join when they are; else as for any pass.
  std::optional<unsigned> madeSoFar;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (starting_ && !ending_) madeSoFar = static_cast<unsigned>(threads_.size());
  }
  const unsigned helpers = madeSoFar ? std::min(count > 0 ? count - 1 : 0, *madeSoFar) : Ready(count) - 1;
  RunPass(helpers, std::max(count, 1U), work);
}

void WorkerPool::RunPass(unsigned helpers, unsigned wanted, const std::function<void(unsigned)>& work) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    counted_ = helpers;
    wanted_ = wanted;
    busy_ = helpers;
    failure_ = nullptr;
    open_ = true;
    ++pass_;
  }
  wake_.notify_all();
  std::exception_ptr own;
  try {
    work(0);
  } catch (...) {
    own = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  open_ = false;
  done_.wait(lock, [&] { return busy_ == 0; });
  work_ = nullptr;
  if (own) std::rethrow_exception(own);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace mvz::records::engine
