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
  // The new ranking of `counts` into `sink`, and `meanwhile` done on a
  // thread the writing leaves free (ranking_output.hpp).
  void WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop = {},
                    const Alongside& meanwhile = {}) {
    engine::WriteRanking(pool_, output_, counts, sink, options_, stop, meanwhile);
  }

  // After the last pass: the threads end while the caller goes on, and the
  // engine's end no longer waits for them. One of them lets the new
  // ranking's buffers go as it ends, so that the caller does not pay for
  // unmapping them.
  void LetThreadsGo();

  [[nodiscard]] const Options& Settings() const { return options_; }

 private:
  Options options_;
  // The threads' memory, kept from pass to pass. It outlives the threads
  // (declared before them, it is freed after they have ended): memory let
  // go while other threads of the process run costs each of them a pause.
  Windows windows_;
  AlignedBuffer output_;  // the new ranking's buffers
  WorkerPool pool_;
};

}  // namespace mvz::records::engine
