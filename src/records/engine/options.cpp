/*
 * Sets only the thread count, from the process's CPU affinity mask; the sizes keep their members'
 * defaults.
 */
#include "engine/options.hpp"

#include <sched.h>

namespace mvz::records::engine {

Options Options::ForThisMachine() {
  Options options;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    options.threads = std::clamp(static_cast<unsigned>(CPU_COUNT(&allowed)), 1U, MostThreads);
  }
  return options;
}

}  // namespace mvz::records::engine
