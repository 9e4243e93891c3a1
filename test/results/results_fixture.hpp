// A candidate at the end of a test: scores, percentages, name and rank set by
// hand, a count of candidates to be loaded (the ranking's three earlier
// candidates and this one), and a printer file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data_directory.hpp"
#include "mvz/results/result_screen.hpp"
#include "mvz/results/score_sheet.hpp"
#include "mvz/run_state.hpp"
#include "mvz/system/run_error.hpp"

namespace mvz::results {

class ResultsFixture : public ::testing::Test {
 protected:
  ResultsFixture() {
    state.CandidateName = "MARIA DA SILVA";
    state.rankPosition = 3;
    SetScores(30, 9, 4, 14);  // 63%, 23%, 57%, 70%; total 57, 50%, band 2
  }

  // What the records' LoadRanking would give: each call the next of
  // `counts` (the last one again once they run out), or the error an entry
  // of 0 stands for. Counts its calls.
  CandidateCounter Counts(std::vector<std::int64_t> counts, ErrorCode failure = ErrorCode::InvalidNumericFormat) {
    return [this, counts, failure] {
      const std::int64_t count = counts[std::min(loads, counts.size() - 1)];
      ++loads;
      if (count == 0) throw RunError(failure);
      return count;
    };
  }

  void SetScores(std::int16_t logic, std::int16_t reasoning, std::int16_t memory,
                 std::int16_t knowledge) {
    state.logicScore = logic;
    state.reasoningScore = reasoning;
    state.memoryScore = memory;
    state.knowledgeScore = knowledge;
    state.logicPercent = PercentOf(logic, LogicMaximum);
    state.reasoningPercent = PercentOf(reasoning, ReasoningMaximum);
    state.memoryPercent = PercentOf(memory, MemoryMaximum);
    state.knowledgePercent = PercentOf(knowledge, KnowledgeMaximum);
    ComputeTotals(state);
  }

  [[nodiscard]] std::string PrinterPath() const { return (directory.Path() / "LPT1").string(); }
  [[nodiscard]] bool Printed() const { return directory.Exists("LPT1"); }
  [[nodiscard]] std::string Paper() const { return directory.Read("LPT1"); }

  mvz::testing::DataDirectory directory;
  RunState state;
  std::size_t loads = 0;  // calls of the counter Counts gave
};

}  // namespace mvz::results
