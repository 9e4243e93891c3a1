#include "mvz/results/score_sheet.hpp"

#include <cmath>

namespace mvz::results {

double PercentOf(std::int16_t score, double maximum) {
  // Scores are at most 114, so the product stays small; it is formed in int
  // so that no score could ever wrap it.
  const int hundredfold = static_cast<int>(score) * 100;
  return static_cast<double>(hundredfold) / maximum;
}

void ComputeTotals(RunState& state) {
  state.totalScore = static_cast<std::int16_t>(state.knowledgeScore + state.logicScore +
                                               state.reasoningScore + state.memoryScore);
  state.totalPercent = PercentOf(state.totalScore, TotalMaximum);
}

std::string PercentText(double percent) {
  // llround takes exact halves away from zero, as the sheet wants; the usual
  // formatting routines would take 12.5 to 12.
  return std::to_string(std::llround(percent)) + "%";
}

}  // namespace mvz::results
