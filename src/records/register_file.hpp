// The register MVZ.DAD: one line per candidate (total, name, the four section
// scores) and one end-marker line per completed test run.
#pragma once

#include <cstdint>

#include "mvz/run_state.hpp"
#include "records/register_lock.hpp"
#include "terminal/console.hpp"

namespace mvz::records {

// Asks for the candidate's name at column 16, row 12 (the caller has cleared
// the screen and set white), reads it in green into state.CandidateName and
// appends the candidate line: "total name logic/reasoning/memory/knowledge".
void RegisterCandidate(RunState& state, terminal::Console& console);

// Reads one more keyboard line (no prompt) into state.CandidateName, then
// appends the end-marker line: state.totalScore (-1), a space, six spaces.
// Returns the register lock still held, so that the caller loads the register
// and replaces the ranking before any other run can append.
[[nodiscard]] RegisterLock AppendEndMarker(RunState& state, terminal::Console& console);

// Loads the first number of every register line but the last into `scores`,
// in file order, and sets `count` to how many there are.
void LoadRegisterTotals(int dataDirectory, ScoreArray& scores, std::int64_t& count);

}  // namespace mvz::records
