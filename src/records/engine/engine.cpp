#include "engine/engine.hpp"

#include <cstring>

namespace mvz::records::engine {
namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

}  // namespace

void Engine::GetReady() {
  // Only the windows: the new ranking's buffers get their pages from the
  // threads that format into them, in parallel, which costs less than
  // giving them pages here, while the first pass runs. The windows are
  // taken from the heap here, before the threads run (a thread's first
  // allocation would give it a heap of its own, mapped while the others
  // start, and every mapping made while threads run costs each of them a
  // pause); each thread gives its own window its pages.
  for (AlignedBuffer& window : windows_) (void)AtLeast(window, options_.windowSize);
  pool_.StartInBackground(options_.threads, [this](unsigned index) {
    Touch(windows_[index].Data(), options_.windowSize);
  });
}

}  // namespace mvz::records::engine
