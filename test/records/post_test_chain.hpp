// What a test run does to the records once the four sections are over, in the
// program's order: the candidate line, the rank position and the count, the
// end marker, and the rebuild of the ranking under the register lock.
#pragma once

#include <cstdint>
#include <string>

#include "flow/program.hpp"
#include "records/ranking_file.hpp"
#include "records/register_file.hpp"
#include "scripted_console.hpp"

namespace mvz::testing {

struct SectionScores {
  std::int16_t logic = 0, reasoning = 0, memory = 0, knowledge = 0;
};

struct ChainOutcome {
  std::int64_t rankPosition = 0;
  std::int64_t candidateCount = 0;
};

// `completes` false stops the run after the rank and the count, as a printer
// failure on the result screen would.
inline ChainOutcome RunPostTestChain(int dataDirectory, SectionScores scores, const std::string& name,
                                     bool completes = true) {
  RunState state;
  state.dataDirectory = dataDirectory;
  flow::StartUp(state);
  state.logicScore = scores.logic;
  state.reasoningScore = scores.reasoning;
  state.memoryScore = scores.memory;
  state.knowledgeScore = scores.knowledge;
  state.totalScore =
      static_cast<std::int16_t>(scores.logic + scores.reasoning + scores.memory + scores.knowledge);
  ScriptedConsole keyboard(Typed({name, ""}));
  terminal::Console& console = keyboard.Console();

  records::RegisterCandidate(state, console);
  records::ComputeRankPosition(state, console);
  records::LoadRanking(state);
  const ChainOutcome outcome{state.rankPosition, state.candidateCount};
  if (!completes) return outcome;
  state.totalScore = -1;
  const records::RegisterLock lock = records::AppendEndMarker(state, console);
  records::LoadRegisterTotals(state.dataDirectory, state.scoreArray, state.registerCount);
  records::SortDescending(state.scoreArray, state.registerCount);
  records::WriteRanking(state.dataDirectory, state.scoreArray, state.registerCount);
  return outcome;
}

}  // namespace mvz::testing
