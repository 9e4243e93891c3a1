// A candidate at the end of a test: scores, percentages, name and rank set by
// hand, a ranking on disk with three earlier candidates, and a printer file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "data_directory.hpp"
#include "mvz/run_state.hpp"
#include "results/score_sheet.hpp"

namespace mvz::results {

class ResultsFixture : public ::testing::Test {
 protected:
  // Three earlier candidates before the -1 line, so this one is the fourth.
  static constexpr std::string_view Ranking = " 1 90\r\n 2 75\r\n 3 40\r\n 4 -1\r\n";

  ResultsFixture() {
    directory.Write("MVZ.SAI", Ranking);
    state.dataDirectory = directory.Fd();
    state.CandidateName = "MARIA DA SILVA";
    state.rankPosition = 3;
    state.candidateCount = 4;  // the ranking's three and this one
    SetScores(30, 9, 4, 14);  // 63%, 23%, 57%, 70%; total 57, 50%, band 2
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
};

}  // namespace mvz::results
