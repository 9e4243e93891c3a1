// The one record of what a run produces and what its later screens show,
// passed by reference to the sections, the result screens and the records.
#pragma once

#include <cstdint>
#include <string>

namespace mvz {

// Maxima of the sections and of the whole test, used for the percentages.
inline constexpr double LogicMaximum = 48;
inline constexpr double ReasoningMaximum = 39;
inline constexpr double MemoryMaximum = 7;
inline constexpr double KnowledgeMaximum = 20;
inline constexpr double TotalMaximum = 114;

// The answers of one item, the menu choices and the print answer live only
// for their screen and are passed as arguments and results instead; where
// the data files are is the records' own (records::Ranking).
struct RunState {
  // Section scores; they only grow during the test.
  std::int16_t logicScore = 0;      // 2 per right logic item, 0 to 48
  std::int16_t reasoningScore = 0;  // 3 per right reasoning item, 0 to 39
  std::int16_t memoryScore = 0;     // 1 per right memory item, 0 to 7
  std::int16_t knowledgeScore = 0;  // 2 per right knowledge item, 0 to 20

  // Totals and percentages, the percentages kept unrounded.
  std::int16_t totalScore = 0;  // sum of the sections; -1 for the end-marker line
  double logicPercent = 0;
  double reasoningPercent = 0;
  double memoryPercent = 0;
  double knowledgePercent = 0;
  double totalPercent = 0;

  // The candidate and their place.
  std::string CandidateName;        // the typed name, at most 22 characters
  std::int64_t rankPosition = 0;    // place among earlier candidates (ties rank after)
  std::int64_t candidateCount = 0;  // candidates so far, this one included
};

}  // namespace mvz
