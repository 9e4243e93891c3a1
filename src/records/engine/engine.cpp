#include "engine/engine.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace mvz::records::engine {
namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

// A cautious guess at the new ranking's bytes for a register of `size`
// bytes: a ranking line is most often about half as long as the candidate's
// line and the end marker that give it. A wrong guess costs only time.
std::uint64_t GuessRankingBytes(off_t size) { return static_cast<std::uint64_t>(std::max<off_t>(size, 0)) / 2; }

}  // namespace

RegisterCounts Engine::CountRegister(const system::NamedFile& file, const system::StopCheck& stop,
                                     const Alongside& alongside) {
  const std::uint64_t ranking = GuessRankingBytes(system::StatusOf(file).st_size);
  const std::size_t buffer = std::max<std::size_t>(options_.bufferSize, 1);
  if (ranking < 2 * buffer) return engine::CountRegister(pool_, windows_, file, options_, stop, alongside);
  // The ring of the buffers the ranking will most likely have (one a
  // bigger one would take is made again then).
  const std::size_t slots = ranking >= options_.bigRanking ? MostBuffersInFlightWhenBig : MostBuffersInFlight;
  return engine::CountRegister(pool_, windows_, file, options_, stop, [&, slots, buffer] {
    if (alongside) alongside();
    Touch(AtLeast(output_, slots * buffer), buffer);
  });
}

void Engine::WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop,
                          const Alongside& meanwhile) {
  if (engine::WriteRanking(pool_, output_, counts, sink, options_, stop, meanwhile) || !meanwhile) return;
  if (pool_.Threads() == 0) {
    meanwhile();
  } else {
    left_ = meanwhile;
  }
}

void Engine::LetThreadsGo() {
  auto buffers = std::make_shared<AlignedBuffer>(std::exchange(output_, AlignedBuffer()));
  pool_.LetGo([buffers, left = std::exchange(left_, nullptr)] {
    if (left) left();
    *buffers = AlignedBuffer();
  });
}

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
