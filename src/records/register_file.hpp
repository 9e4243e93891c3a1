// The register MVZ.DAD: one line per candidate (total, name, the four section
// scores) and one end-marker line per completed test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/file_handle.hpp"
#include "mvz/run_state.hpp"

namespace mvz::records {

// A candidate's name is stored with at most this many characters.
inline constexpr std::size_t CandidateNameLimit = 22;

// "total name logic/reasoning/memory/knowledge" and the line end.
std::string CandidateLineOf(const RunState& state);
// The end-marker line: `number` (the run's total, -1 by then), a space and
// six more spaces, and the line end.
std::string EndMarkerLineOf(std::int16_t number);

// The register opened for appending. It is opened before the keyboard wait
// that leads to an append, so a register gone missing stops the run before
// the candidate types anything more.
system::FileHandle OpenRegisterForAppending(int dataDirectory);

// Appends the candidate line to the file that is the register at that
// moment (a register saved by an editor meanwhile keeps every line). No lock
// is waited for.
void AppendCandidate(int dataDirectory, std::string_view line);

// Loads the first number of every register line but the last into `scores`,
// in file order, and sets `count` to how many there are.
void LoadRegisterTotals(int dataDirectory, ScoreArray& scores, std::int64_t& count);

}  // namespace mvz::records
