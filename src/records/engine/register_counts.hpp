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

struct RegisterCounts {
  // How often each value occurs, indexed by the value's 16 bits
  // (static_cast<std::uint16_t>(value)): 65536 entries.
  std::vector<std::uint64_t> perValue;
  // Their sum: the number of totals loaded.
  std::int64_t count = 0;
};

// Counts the first number of every line but the last of the register open
// as `file`: a line of blanks only counts nothing, a character 26 ends the
// data, and a first word that is not a number is run-time error 106 naming
// its line. `stop` is asked now and then on the caller's thread.
RegisterCounts CountRegister(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                             const Options& options, const system::StopCheck& stop);

}  // namespace mvz::records::engine
