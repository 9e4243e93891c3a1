// What a test run does to the records once the four sections are over, through
// the program's own steps: the candidate line, the rank position and the
// count, then the end marker and the rebuild of the ranking under the
// rebuild's lock.
#pragma once

#include <cstdint>
#include <string>

#include "flow/program.hpp"
#include "records/ranking_file.hpp"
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

  flow::RegisterCandidate(state, console);
  const ChainOutcome outcome{records::ComputeRankPosition(state.RankingFile.Get(), state.totalScore),
                             records::LoadRanking(state.RankingPlace)};
  if (!completes) return outcome;
  state.totalScore = -1;
  flow::AppendEndMarker(state, console);
  return outcome;
}

}  // namespace mvz::testing
