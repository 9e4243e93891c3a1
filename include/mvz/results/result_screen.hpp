// The result screen: the score sheet, the offer to print it, and the verdict.
#pragma once

#include <cstdint>
#include <functional>

#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"

namespace mvz::results {

// Counts the candidates from the ranking (the records' LoadRanking); it may
// end the run. The results read no file themselves: the flow hands them this.
using CandidateCounter = std::function<std::int64_t()>;

// Shows the sheet on a cleared screen, with candidateCount set afresh by
// `loadRanking` once rows 1 to 19 are drawn and the rank lines from
// rankPosition and that count; prints it on a capital S, then shows the
// verdict for the total and waits for a line. Leaves the colour at light
// cyan.
void ShowResults(RunState& state, terminal::Console& console, terminal::Printer& printer,
                 const CandidateCounter& loadRanking);

}  // namespace mvz::results
