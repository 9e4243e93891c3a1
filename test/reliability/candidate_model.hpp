// Candidates whose scores are known before they sit the test, and what the
// register and the ranking must hold after their runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvz::reliability {

// The register's end-marker line: -1, seven spaces, carriage return, line feed.
inline constexpr std::string_view EndMarkerLine = "-1       \r\n";

// A candidate who answers the first so many items of each section right and
// the rest wrong. Reasoning is all or nothing: its items carry unequal points.
struct Candidate {
  std::string name;
  int logicRight = 0;      // of 24 items, 2 points each
  bool reasoningRight = false;  // the whole section, 39 points
  int memoryRight = 0;     // of 7 items, 1 point each
  int knowledgeRight = 0;  // of 10 items, 2 points each
  bool prints = false;     // answers S at the print question

  [[nodiscard]] int LogicScore() const { return 2 * logicRight; }
  [[nodiscard]] int ReasoningScore() const { return reasoningRight ? 39 : 0; }
  [[nodiscard]] int MemoryScore() const { return memoryRight; }
  [[nodiscard]] int KnowledgeScore() const { return 2 * knowledgeRight; }
  [[nodiscard]] int Total() const;

  // The register line the run must append: total, name, the four scores.
  [[nodiscard]] std::string RegisterLine() const;
  // Every line typed in the whole run, each ended by "\n".
  [[nodiscard]] std::string Script() const;
};

// A candidate named `name` whose right answers are spread by `draw`, any
// number: equal draws give equal candidates.
Candidate VariedCandidate(std::string name, std::uint64_t draw);

// The ranking a rebuild must write: `totals` highest first, then `minusOnes`
// lines of -1, each line its position right-aligned in two characters.
std::string RankingOf(std::vector<int> totals, std::size_t minusOnes);

// Bytes made readable in a failure message: line ends shown as \r and
// \n, other control characters by their code, as <26>.
std::string Visible(std::string_view bytes);

}  // namespace mvz::reliability
