// The result screen: the score sheet, the offer to print it, and the verdict.
#pragma once

#include "mvz/run_state.hpp"
#include "terminal/console.hpp"
#include "terminal/printer.hpp"

namespace mvz::results {

// Shows the sheet on a cleared screen (the rank lines from rankPosition and
// candidateCount), prints it on a capital S, then shows the verdict for the
// total and waits for a line. Leaves the colour at light cyan.
void ShowResults(const RunState& state, terminal::Console& console, terminal::Printer& printer);

}  // namespace mvz::results
