// What a test run does to the records once the four sections are over,
// through the program's own RecordResult: the candidate line, the rank
// position, the result screen with its count, then the end marker and the
// rebuild of the ranking under the rebuild's lock.
#pragma once

#include <cstdint>
#include <string>

#include "flow/program.hpp"
#include "mvz/results/score_sheet.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/printer.hpp"
#include "scripted_console.hpp"

namespace mvz::testing {

struct SectionScores {
  std::int16_t logic = 0, reasoning = 0, memory = 0, knowledge = 0;
};

struct ChainOutcome {
  std::int64_t rankPosition = 0;
  std::int64_t candidateCount = 0;
};

// `completes` false asks for the report on a printer that is out of paper:
// the run stops on the result screen, as a printer failure would stop it.
inline ChainOutcome RunPostTestChain(int dataDirectory, SectionScores scores, const std::string& name,
                                     bool completes = true) {
  RunState state;
  records::Ranking ranking = flow::StartUp(state, dataDirectory);
  state.logicScore = scores.logic;
  state.reasoningScore = scores.reasoning;
  state.memoryScore = scores.memory;
  state.knowledgeScore = scores.knowledge;
  ScriptedConsole keyboard(Typed({name, completes ? "N" : "S", "ok", "ok"}));
  terminal::Printer printer(completes ? "" : "/dev/full");
  try {
    flow::RecordResult(state, ranking, keyboard.Console(), printer);
  } catch (const RunError& error) {
    if (completes || error.Code() != ErrorCode::PrinterOutOfPaper) throw;
  }
  return {state.rankPosition, state.candidateCount};
}

}  // namespace mvz::testing
