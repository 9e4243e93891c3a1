#include "engine/engine.hpp"

#include <cstring>

namespace mvz::records::engine {
namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

}  // namespace

void Engine::GetReady() {
  outputReady_.store(false);
  const bool started = pool_.StartInBackground(options_.threads, [this](unsigned index) {
    Touch(AtLeast(windows_[index], options_.windowSize), options_.windowSize);
    if (index != 1) return;
    const std::size_t output = MostBuffersInFlight * options_.bufferSize;
    Touch(AtLeast(output_, output), output);
    outputReady_.store(true);
    outputReady_.notify_all();
  });
  if (!started) outputReady_.store(true);
}

void Engine::WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop) {
  outputReady_.wait(false);  // the buffers the first thread makes ready
  engine::WriteRanking(pool_, output_, counts, sink, options_, stop);
}

}  // namespace mvz::records::engine
