// The register MVZ.DAD, as the flow sees it: one line per candidate (total,
// name, the four section scores) and one end-marker line per completed test
// run, appended whole and never rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mvz/run_state.hpp"
#include "system/data_file_names.hpp"

namespace mvz::records {

// The file and its lines.
using system::RegisterFileName;
// A candidate's name is stored with at most this many characters.
inline constexpr std::size_t CandidateNameLimit = 22;
// "total name logic/reasoning/memory/knowledge" and the line end.
std::string CandidateLineOf(const RunState& state);
// The end-marker line: `number` (the run's total, -1 by then), a space, six
// more spaces and the line end. A register starts as one such line of -1.
std::string EndMarkerLineOf(std::int16_t number);

// Whether the register is there to be used: at start-up for reading, and
// before each keyboard wait that leads to an append for appending, so that a
// register gone missing stops the run (run-time error 2) before the
// candidate types anything more.
enum class RegisterUse { Reading, Appending };
void CheckRegister(int dataDirectory, RegisterUse use);

// Appends the candidate line to the file that is the register at that
// moment (a register saved by an editor meanwhile keeps every line), whole
// and on the disk before it returns, without waiting for any lock.
void AppendCandidate(int dataDirectory, std::string_view line);

}  // namespace mvz::records
