/*
 * Derives the thread count from CPU affinity; other options keep their defaults.
 */
#include "engine/options.hpp"

#include "mvz/system/threads.hpp"

namespace mvz::records::engine {

Options Options::ForThisMachine() {
  Options options;
  // Left uninitialised, so it may be counted only after the call succeeds.
  cpu_set_t allowed;
  if (system::AllowedProcessors(allowed)) {
    options.threads = std::clamp(static_cast<unsigned>(CPU_COUNT(&allowed)), 1U, MostThreads);
  }
  return options;
}

}  // namespace mvz::records::engine
