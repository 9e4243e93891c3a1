/*
 * Saves the caller's CPU mask, deals its other CPUs out in turn through thread attributes, and
 * later restores the mask.
 */
#include "engine/thread_placement.hpp"

namespace mvz::records::engine {

ThreadPlacement ThreadPlacement::FromHere() {
  ThreadPlacement placement;
  // A failure leaves others_ empty, so Place and Release do nothing.
  if (sched_getaffinity(0, sizeof placement.allowed_, &placement.allowed_) != 0) return placement;
  const int home = sched_getcpu();
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &placement.allowed_) && cpu != home) placement.others_.push_back(cpu);
  }
  return placement;
}

void ThreadPlacement::Place(pthread_attr_t& attributes, unsigned index) const {
  if (others_.empty() || index == 0) return;
  cpu_set_t first;
  CPU_ZERO(&first);
  // With three others, index 4 wraps round to the first.
  CPU_SET(others_[(index - 1) % others_.size()], &first);
  // Where the system refuses, the thread simply starts where Linux puts it.
  (void)pthread_attr_setaffinity_np(&attributes, sizeof first, &first);
}

void ThreadPlacement::Release() const {
  // 0 means the calling thread, so the new thread must call this itself.
  if (!others_.empty()) (void)sched_setaffinity(0, sizeof allowed_, &allowed_);
}

}  // namespace mvz::records::engine
