// The fast engine of the records, behind this one door: the passes over the
// register and the ranking that several threads share, and the writing of
// the new ranking. Its threads and buffers are kept from one pass to the
// next, for as long as the engine lives. What it is made of (its pool of
// threads, its buffers, how it cuts a file up) is its own, behind the door:
// the records see only what they give it and what it answers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "mvz/system/file_error.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records::engine {

// Work the calling thread of a pass does before it takes its share of the
// pass, while the pool's threads begin it; its failure ends the pass and is
// the one reported.
using Alongside = std::function<void()>;

// A value that occurs in the register and how often.
struct ValueLines {
  std::int16_t value = 0;
  std::uint64_t lines = 0;

  friend bool operator==(const ValueLines&, const ValueLines&) = default;
};

// The register's totals counted per value: what loading the first number of
// every line but the last, then sorting them, gives, without a list as long
// as the register.
struct RegisterCounts {
  // Every value that occurs, highest first, with how often: a few dozen
  // entries, where a table of every 16-bit value would be half a megabyte
  // for a small folder to clear and let go of.
  std::vector<ValueLines> values;
  // Their sum: the number of totals loaded.
  std::int64_t count = 0;
};

// The rank position and the count of candidates from one pass over the
// ranking. Each answer is what reading the ranking's numbers one after the
// other gives: the rank position of a total is 1 plus the number of leading
// entries whose score is at least the total, the count the number of the
// first entry whose score is -1 (a ranking without one ends at its end: one
// past its last entry).
struct RankingSummary {
  std::optional<std::int64_t> rankPosition;  // when a total was given
  // The count, or the run-time error 106 of a malformed word met before it
  // was found (the rank position, found before that word, still stands).
  std::variant<std::int64_t, RunError> candidateCount;
};

// Where the new ranking's bytes go, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Told, before the first Append of a big ranking (options.bigRanking),
  // how many bytes will come in all.
  virtual void Reserve(std::uint64_t total) = 0;
  virtual void Append(std::string_view bytes) = 0;
  // The disk may start writing the bytes from `from` to `to` (a head start
  // for the final flush). Called on another thread while Append runs.
  virtual void StartWriteBack(std::uint64_t from, std::uint64_t to) = 0;
};

struct Options;  // how the passes are shared out and cut up (options.hpp)

class Engine {
 public:
  // With the machine's defaults (Options::ForThisMachine).
  Engine();
  explicit Engine(const Options& options);
  // What the writing left undone is done before the threads are gone.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Whether this machine's passes over a file of `size` bytes are shared
  // among several threads: only then does starting them ahead (GetReady)
  // save the passes anything.
  static bool SharesPassesOver(off_t size);

  // Starts the threads in the background, each making its window ready, so
  // that the passes to come find them ready.
  void GetReady();

  // The register's totals: the first number of every line but the last of
  // the register open as `file` is counted; a line of blanks only counts
  // nothing, a character 26 ends the data, and a first word that is not a
  // number is run-time error 106 naming its line. `stop` is asked now and
  // then on the caller's thread, which does `alongside` first. For a
  // register big enough to have a ranking of several buffers, the caller's
  // thread also gives the new ranking's first buffer its pages, after
  // `alongside`: its first formatting thread then does not wait for them.
  RegisterCounts CountRegister(const system::NamedFile& file, const system::StopCheck& stop = {},
                               const Alongside& alongside = {});
  // Reads the ranking open as `file` only as far as the answers need: the
  // rank position of `total` (when given) and the count. A malformed
  // position or score met before the rank position is found ends the run
  // with error 106 naming its line; one met after it, before the count is
  // found, is the count's answer. `stop` and `alongside` as for the register.
  RankingSummary SummarizeRanking(const system::NamedFile& file, std::optional<std::int16_t> total,
                                  const system::StopCheck& stop = {}, const Alongside& alongside = {});
  // The new ranking of `counts`, every total highest first, into `sink`,
  // and `meanwhile` (which must not throw) done on a thread the writing
  // leaves free or, with none free, on the pool's way out (LetThreadsGo);
  // with no pool at all, on the caller once the ranking is written. `stop`
  // is asked between two writes.
  void WriteRanking(const RegisterCounts& counts, ByteSink& sink, const system::StopCheck& stop = {},
                    const Alongside& meanwhile = {});

  // After the last pass: the threads end while the caller goes on, and the
  // engine's end no longer waits for them. One of them does what the
  // writing left undone and lets the new ranking's buffers go as it ends,
  // so that the caller, flushing the new ranking meanwhile, pays for
  // neither.
  void LetThreadsGo();

 private:
  struct Parts;  // engine.cpp
  std::unique_ptr<Parts> parts_;
};

}  // namespace mvz::records::engine
