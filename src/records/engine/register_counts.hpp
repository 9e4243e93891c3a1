// The register's totals counted per value: what loading the first number of
// every line but the last, then sorting them, gives, without a list as long
// as the register. Several threads count disjoint ranges of the file at once.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/options.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "system/file_error.hpp"
#include "system/stop_check.hpp"

namespace mvz::records::engine {

// A value that occurs and how often.
struct ValueLines {
  std::int16_t value = 0;
  std::uint64_t lines = 0;

  friend bool operator==(const ValueLines&, const ValueLines&) = default;
};

struct RegisterCounts {
  // Every value that occurs, highest first, with how often: a few dozen
  // entries, where a table of every 16-bit value would be half a megabyte
  // for a small folder to clear and let go of.
  std::vector<ValueLines> values;
  // Their sum: the number of totals loaded.
  std::int64_t count = 0;
};

// Counts the first number of every line but the last of the register open
// as `file`: a line of blanks only counts nothing, a character 26 ends the
// data, and a first word that is not a number is run-time error 106 naming
// its line. `stop` is asked now and then on the caller's thread, which does
// `alongside` first.
RegisterCounts CountRegister(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                             const Options& options, const system::StopCheck& stop, const Alongside& alongside);

}  // namespace mvz::records::engine
