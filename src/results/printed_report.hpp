// The printed report: the score sheet and the verdict on paper.
#pragma once

#include "mvz/results/result_screen.hpp"
#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"

namespace mvz::results {

// Blanks the screen and sends the 26-line report to the printer, with
// candidateCount set afresh by `loadRanking` just before the rank line;
// leaves the colour at light cyan. A printer fault ends the run with the
// printer's run-time error.
void PrintReport(RunState& state, terminal::Console& console, terminal::Printer& printer,
                 const CandidateCounter& loadRanking);

}  // namespace mvz::results
