#include "engine/thread_placement.hpp"

#include "mvz/system/threads.hpp"

namespace mvz::records::engine {

ThreadPlacement ThreadPlacement::FromHere() {
  ThreadPlacement placement;
  if (!system::AllowedProcessors(placement.allowed_)) return placement;
  const int home = system::ProcessorNow();
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &placement.allowed_) && cpu != home) placement.others_.push_back(cpu);
  }
  return placement;
}

void ThreadPlacement::Place(pthread_attr_t& attributes, unsigned index) const {
  if (others_.empty() || index == 0) return;
  system::StartOn(attributes, others_[(index - 1) % others_.size()]);
}

void ThreadPlacement::Release() const {
  if (!others_.empty()) system::RunOn(allowed_);
}

}  // namespace mvz::records::engine
