// The fast engine of the records, behind this one door: the passes over the
// register and the ranking that several threads share, and the writing of
// the new ranking. Its threads and buffers are kept from one pass to the
// next, for as long as the engine lives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/options.hpp"
#include "engine/ranking_output.hpp"
#include "engine/ranking_summary.hpp"
#include "engine/register_counts.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "system/file_error.hpp"
#include "system/stop_check.hpp"

namespace mvz::records::engine {

class Engine {
 public:
  explicit Engine(const Options& options = Options::ForThisMachine())
      : options_(options), windows_(std::max(options.threads, 1U)) {}
  // What the writing left undone is done before the threads are gone.
  ~Engine() { LetThreadsGo(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts the threads in the background, each making its window ready, so
  // that the passes to come find them ready.
  void GetReady();

  // The register's totals (register_counts.hpp). For a register big
  // enough to have a ranking of several buffers, the caller's thread also
  // gives the new ranking's first buffer its pages, after `alongside`: its
  // first formatting thread then does not wait for them.
  RegisterCounts CountRegister(const system::NamedFile& file, const system::StopCheck& stop = {},
                               const Alongside& alongside = {});
  // The rank position of `total` (when given) and the count (ranking_summary.hpp).
  RankingSummary SummarizeRanking(const system::NamedFile& file, std::optional<std::int16_t> total,
                                  const system::StopCheck& stop = {}, const Alongside& alongside = {}) {
    return engine::SummarizeRanking(pool_, windows_, file, total, options_, stop, alongside);
  }
  // The new ranking of `counts` into `sink`, and `meanwhile` (which must
  // not throw) done on a thread the writing leaves free (ranking_output.hpp)
  // or, with none free, on the pool's way out (LetThreadsGo); with no pool
  // at all, on the caller once the ranking is written.
  void WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop = {},
                    const Alongside& meanwhile = {});

  // After the last pass: the threads end while the caller goes on, and the
  // engine's end no longer waits for them. One of them does what the
  // writing left undone and lets the new ranking's buffers go as it ends,
  // so that the caller, flushing the new ranking meanwhile, pays for
  // neither.
  void LetThreadsGo();

  [[nodiscard]] const Options& Settings() const { return options_; }

 private:
  Options options_;
  // The threads' memory, kept from pass to pass. It outlives the threads
  // (declared before them, it is freed after they have ended): memory let
  // go while other threads of the process run costs each of them a pause.
  Windows windows_;
  AlignedBuffer output_;  // the new ranking's buffers
  Alongside left_;        // what the writing found no thread for
  WorkerPool pool_;
};

}  // namespace mvz::records::engine
