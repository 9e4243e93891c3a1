// The rank position and the count of candidates from one pass over the
// ranking, shared among threads where the ranking is long. Each answer is
// what reading the ranking's numbers one after the other gives: the rank
// position of a total is 1 plus the number of leading entries whose score is
// at least the total, the count the number of the first entry whose score
// is -1 (a ranking without one ends at its end: one past its last entry).
#pragma once

#include "inside.hpp"

#include <cstdint>
#include <optional>
#include <variant>

#include "engine/options.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records::engine {

// RankingSummary: engine.hpp.

// Reads the ranking open as `file` only as far as the answers need: the
// rank position of `total` (when given) and the count. A malformed position
// or score met before the rank position is found ends the run with error
// 106 naming its line; one met after it, before the count is found, is the
// count's answer. `stop` is asked now and then on the caller's thread,
// which does `alongside` first.
RankingSummary SummarizeRanking(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                                std::optional<std::int16_t> total, const Options& options,
                                const system::StopCheck& stop, const Alongside& alongside);

}  // namespace mvz::records::engine
