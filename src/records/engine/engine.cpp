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
  // giving them pages here, while the first pass runs.
  pool_.StartInBackground(options_.threads, [this](unsigned index) {
    Touch(AtLeast(windows_[index], options_.windowSize), options_.windowSize);
  });
}

}  // namespace mvz::records::engine
