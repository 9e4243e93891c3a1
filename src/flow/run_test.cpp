// The test run: the four sections in their order, then the totals, the
// register, the result screen and the new ranking.
#include "flow/program.hpp"
#include "records/ranking_file.hpp"
#include "records/register_file.hpp"
#include "results/result_screen.hpp"
#include "results/score_sheet.hpp"
#include "tests/sections.hpp"

namespace mvz::flow {

void RunTest(RunState& state, terminal::Console& console, terminal::Printer& printer) {
  state.reasoningScore = 0;
  state.memoryScore = 0;
  state.logicScore = 0;

  // Each percentage is taken as soon as its section ends.
  battery::LogicTest(state, console);
  state.logicPercent = results::PercentOf(state.logicScore, LogicMaximum);
  battery::ReasoningTest(state, console);
  state.reasoningPercent = results::PercentOf(state.reasoningScore, ReasoningMaximum);
  battery::MemoryTest(state, console);
  state.memoryPercent = results::PercentOf(state.memoryScore, MemoryMaximum);
  battery::KnowledgeTest(state, console);
  state.knowledgePercent = results::PercentOf(state.knowledgeScore, KnowledgeMaximum);

  console.ClearScreen();
  results::ComputeTotals(state);
  console.SetTextColor(Colour::White);
  records::RegisterCandidate(state, console);
  records::ComputeRankPosition(state, console);
  console.SetTextColor(Colour::Black);
  results::ShowResults(state, console, printer);

  console.ClearScreen();
  state.totalScore = -1;  // the number of the end-marker line
  // The end marker and the rebuild of the ranking are one locked update of
  // the register, so the rebuild always sees its own marker last.
  const records::RegisterLock update = records::AppendEndMarker(state, console);
  records::LoadRegisterTotals(state.dataDirectory, state.scoreArray, state.registerCount);
  records::SortDescending(state.scoreArray, state.registerCount);
  records::WriteRanking(state.dataDirectory, state.scoreArray, state.registerCount);
}

}  // namespace mvz::flow
