// Where a new thread of the pool first runs. Linux starts a new thread on
// the CPU of the thread that made it, where it waits until its maker sleeps
// or the scheduler moves it: a busy maker (the test going on on the main
// thread, or a thread still making others) keeps it waiting for
// milliseconds. So each new thread is started on a CPU of its own, away
// from the main thread's, and given back every CPU as soon as it runs.
#pragma once

#include "inside.hpp"

#include <pthread.h>
#include <sched.h>

#include <vector>

namespace mvz::records::engine {

class ThreadPlacement {
 public:
  // The CPUs the process may use, seen from the thread that will run the
  // passes: its own CPU is left to it.
  static ThreadPlacement FromHere();

  // Has `attributes` start thread `index` (from 1) on a CPU of its own while
  // there are enough; nothing where there is no choice.
  void Place(pthread_attr_t& attributes, unsigned index) const;
  // On a new thread: any allowed CPU again.
  void Release() const;

 private:
  cpu_set_t allowed_{};
  std::vector<int> others_;  // allowed CPUs but the home thread's
};

}  // namespace mvz::records::engine
