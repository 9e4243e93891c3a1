// The ranking MVZ.SAI: the rank position, the count of candidates, and its
// rebuild from the register's totals.
#pragma once

#include <cstdint>

#include "mvz/run_state.hpp"
#include "terminal/console.hpp"

namespace mvz::records {

// Sets state.candidateCount from the ranking as it stands on disk: the number
// of the first line whose score is -1 (or, if none has, the number of lines
// plus one).
void LoadRanking(RunState& state);

}  // namespace mvz::records
