#include "engine/engine.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace mvz::records::engine {
namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

// Gives the pages of [bytes, bytes + size) their memory without writing
// them, so that another thread may write there at the same time. Only a
// head start: where the system cannot, the pages come at their first use.
void Populate(char* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const std::size_t intoPage = reinterpret_cast<std::uintptr_t>(bytes) % PageSize;
  (void)madvise(bytes - intoPage, size + intoPage, MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)size;
#endif
}

}  // namespace

void Engine::GetReady() {
  // The new ranking's buffers are made here, and each thread of the pool
  // gives a share of them their pages as it starts: the writer never waits
  // for a thread that is still starting.
  const std::size_t output = MostBuffersInFlight * options_.bufferSize;
  char* const buffers = AtLeast(output_, output);
  const unsigned helpers = std::max(options_.threads, 2U) - 1;
  const std::size_t share = (output + helpers - 1) / helpers;
  pool_.StartInBackground(options_.threads, [this, buffers, output, share](unsigned index) {
    Touch(AtLeast(windows_[index], options_.windowSize), options_.windowSize);
    const std::size_t from = std::min(output, (index - 1) * share);
    Populate(buffers + from, std::min(output, from + share) - from);
  });
}

}  // namespace mvz::records::engine
