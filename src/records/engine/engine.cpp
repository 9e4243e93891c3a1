#include "engine/engine.hpp"

#include <cstring>

namespace mvz::records::engine {
namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

}  // namespace

void Engine::GetReady() {
  pool_.StartInBackground(options_.threads, [this](unsigned index) {
    Touch(AtLeast(windows_[index], options_.windowSize), options_.windowSize);
    if (index != 1) return;
    const std::size_t output = MostBuffersInFlight * options_.bufferSize;
    Touch(AtLeast(output_, output), output);
  });
}

}  // namespace mvz::records::engine
