// Threads for the records' long passes over big files. They live only for
// the pass that started them, so nothing runs while the program waits for a
// key.
#pragma once

#include <exception>
#include <functional>
#include <pthread.h>

#include <mutex>
#include <vector>

namespace mvz::records {

// More threads than this gain little on these passes (the memory, or the
// one writer of the new ranking, is the limit by then) and cost their start.
inline constexpr unsigned MostWorkerThreads = 8;

// The CPUs this process may run on (its affinity mask), at most
// MostWorkerThreads; 1 on one core or when the mask cannot be read.
unsigned WorkerThreadCount();

// Runs work(1) to work(count - 1) on threads of their own, with every signal
// blocked there, so that the program's handlers still run on its one main
// thread. Fewer start when the system refuses more; Started() tells how many.
class WorkerThreads {
 public:
  WorkerThreads(unsigned count, std::function<void(unsigned)> work);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();

  [[nodiscard]] unsigned Started() const { return static_cast<unsigned>(threads_.size()); }
  // Waits for every thread, then rethrows the first failure of any of them.
  void Join();

 private:
  struct Start {
    WorkerThreads* owner;
    unsigned index;
  };
  static void* Run(void* start);
  void JoinAll();

  std::function<void(unsigned)> work_;
  std::vector<Start> starts_;
  std::vector<pthread_t> threads_;
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

}  // namespace mvz::records
