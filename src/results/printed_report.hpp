// The printed report: the score sheet and the verdict on paper.
#pragma once

#include "mvz/run_state.hpp"
#include "terminal/console.hpp"
#include "terminal/printer.hpp"

namespace mvz::results {

// Blanks the screen and sends the 26-line report to the printer. Sets
// candidateCount afresh from the ranking on disk; leaves the colour at light
// cyan. A printer fault ends the run with the printer's run-time error.
void PrintReport(const RunState& state, terminal::Console& console, terminal::Printer& printer);

}  // namespace mvz::results
