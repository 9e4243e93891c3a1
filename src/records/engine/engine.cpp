#include "mvz/engine/engine.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/options.hpp"
#include "engine/ranking_output.hpp"
#include "engine/ranking_summary.hpp"
#include "engine/register_counts.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"

namespace mvz::records::engine {

struct Engine::Parts {
  explicit Parts(const Options& settings) : options(settings), windows(std::max(settings.threads, 1U)) {}

  Options options;
  // The threads' memory, kept from pass to pass. It outlives the threads
  // (declared before them, it is freed after they have ended): memory let
  // go while other threads of the process run costs each of them a pause.
  Windows windows;
  AlignedBuffer output;  // the new ranking's buffers
  Alongside left;        // what the writing found no thread for
  WorkerPool pool;
};

namespace {

// Touches every page of the buffer, so that no pass waits for them.
void Touch(char* bytes, std::size_t size) { std::memset(bytes, 0, size); }

// A cautious guess at the new ranking's bytes for a register of `size`
// bytes: a ranking line is most often about half as long as the candidate's
// line and the end marker that give it. A wrong guess costs only time.
std::uint64_t GuessRankingBytes(off_t size) { return static_cast<std::uint64_t>(std::max<off_t>(size, 0)) / 2; }

}  // namespace

Engine::Engine() : Engine(Options::ForThisMachine()) {}

Engine::Engine(const Options& options) : parts_(std::make_unique<Parts>(options)) {}

Engine::~Engine() { LetThreadsGo(); }

bool Engine::SharesPassesOver(off_t size) {
  const Options options = Options::ForThisMachine();
  return options.threads > 1 && size > options.RangeSizeFor(size);
}

RegisterCounts Engine::CountRegister(const system::NamedFile& file, const system::StopCheck& stop,
                                     const Alongside& alongside) {
  Parts& parts = *parts_;
  const Options& options = parts.options;
  const std::uint64_t ranking = GuessRankingBytes(system::StatusOf(file).st_size);
  const std::size_t buffer = std::max<std::size_t>(options.bufferSize, 1);
  if (ranking < 2 * buffer) return engine::CountRegister(parts.pool, parts.windows, file, options, stop, alongside);
  // The ring of the buffers the ranking will most likely have (one a
  // bigger one would take is made again then).
  const std::size_t slots = ranking >= options.bigRanking ? MostBuffersInFlightWhenBig : MostBuffersInFlight;
  return engine::CountRegister(parts.pool, parts.windows, file, options, stop, [&, slots, buffer] {
    if (alongside) alongside();
    Touch(AtLeast(parts.output, slots * buffer), buffer);
  });
}

RankingSummary Engine::SummarizeRanking(const system::NamedFile& file, std::optional<std::int16_t> total,
                                        const system::StopCheck& stop, const Alongside& alongside) {
  Parts& parts = *parts_;
  return engine::SummarizeRanking(parts.pool, parts.windows, file, total, parts.options, stop, alongside);
}

void Engine::WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop,
                          const Alongside& meanwhile) {
  Parts& parts = *parts_;
  if (engine::WriteRanking(parts.pool, parts.output, counts, sink, parts.options, stop, meanwhile) || !meanwhile) {
    return;
  }
  if (parts.pool.Threads() == 0) {
    meanwhile();
  } else {
    parts.left = meanwhile;
  }
}

void Engine::LetThreadsGo() {
  Parts& parts = *parts_;
  auto buffers = std::make_shared<AlignedBuffer>(std::exchange(parts.output, AlignedBuffer()));
  parts.pool.LetGo([buffers, left = std::exchange(parts.left, nullptr)] {
    if (left) left();
    *buffers = AlignedBuffer();
  });
}

void Engine::GetReady() {
  Parts& parts = *parts_;
  // Only the windows: the new ranking's buffers get their pages from the
  // threads that format into them, in parallel, which costs less than
  // giving them pages here, while the first pass runs. The windows are
  // taken from the heap here, before the threads run (a thread's first
  // allocation would give it a heap of its own, mapped while the others
  // start, and every mapping made while threads run costs each of them a
  // pause); each thread gives its own window its pages.
  for (AlignedBuffer& window : parts.windows) (void)AtLeast(window, parts.options.windowSize);
  parts.pool.StartInBackground(parts.options.threads, [&parts](unsigned index) {
    Touch(parts.windows[index].Data(), parts.options.windowSize);
  });
}

}  // namespace mvz::records::engine
