// The register's totals counted per value: what loading the first number of
// every line but the last, then sorting them, gives, without a list as long
// as the register. Several threads count disjoint ranges of the file at once.
#pragma once

#include "inside.hpp"

#include <cstdint>
#include <vector>

#include "engine/options.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records::engine {

// RegisterCounts and ValueLines: engine.hpp.

// Counts the first number of every line but the last of the register open
// as `file`: a line of blanks only counts nothing, a character 26 ends the
// data, and a first word that is not a number is run-time error 106 naming
// its line. `stop` is asked now and then on the caller's thread, which does
// `alongside` first.
RegisterCounts CountRegister(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                             const Options& options, const system::StopCheck& stop, const Alongside& alongside);

}  // namespace mvz::records::engine
