// The test run: the four sections in their order, then the totals, the
// register, the result screen and the new ranking.
#include "flow/program.hpp"

namespace mvz::flow {

void RunTest(RunState& state, terminal::Console& console, terminal::Printer& printer) {
  (void)console;
  (void)printer;
  state.reasoningScore = 0;
  state.memoryScore = 0;
  state.logicScore = 0;
}

}  // namespace mvz::flow
