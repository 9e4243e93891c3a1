/*
 * Works out from a candidate's counts of right answers both what the run is fed and what it must
 * leave behind. Script turns the counts into typed lines through the answer keys, while
 * RegisterLine and RankingOf build the expected text from the same counts, without running the
 * program.
 */
#include "candidate_model.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "answer_scripts.hpp"

namespace mvz::reliability {
namespace {

using testing::Lines;

// The first `right` answers from the key, then `wrong` for the rest.
Lines FirstRight(const Lines& key, int right, const std::string& wrong) {
  // `right` must lie between 0 and the key's size, or the copy runs past both lists.
  Lines answers(key.size(), wrong);
  std::copy_n(key.begin(), right, answers.begin());
  return answers;
}

}  // namespace

// Ranges from 0 to 48 + 39 + 7 + 20 = 114, so no total is mistaken for the -1 of an end marker.
int Candidate::Total() const {
  return LogicScore() + ReasoningScore() + MemoryScore() + KnowledgeScore();
}

std::string Candidate::RegisterLine() const {
  return std::to_string(Total()) + ' ' + name + ' ' + std::to_string(LogicScore()) + '/' +
         std::to_string(ReasoningScore()) + '/' + std::to_string(MemoryScore()) + '/' +
         std::to_string(KnowledgeScore()) + "\r\n";
}

std::string Candidate::Script() const {
  testing::Answers answers;
  // Lower-case letters and a zero score nothing: no key holds them.
  answers.logic = FirstRight(testing::LogicKey, logicRight, "v");
  if (!reasoningRight) answers.reasoning = testing::AllWrong().reasoning;
  answers.memory = FirstRight(testing::MemoryKey, memoryRight, "0");
  answers.knowledge = FirstRight(testing::KnowledgeKey, knowledgeRight, "a");
  answers.name = name;
  answers.print = prints ? "S" : "N";
  std::string script;
  for (const auto& line : testing::RoadOf(answers)) script += line + '\n';
  return script;
}

// Peels `draw` like a number with mixed bases, each remainder one choice: 1003 gives 3 logic,
// reasoning wrong, 4 memory, 2 knowledge, and prints.
Candidate VariedCandidate(std::string name, std::uint64_t draw) {
  Candidate candidate;
  candidate.name = std::move(name);
  candidate.logicRight = static_cast<int>(draw % 25);
  draw /= 25;
  candidate.reasoningRight = draw % 2 == 1;
  draw /= 2;
  candidate.memoryRight = static_cast<int>(draw % 8);
  draw /= 8;
  candidate.knowledgeRight = static_cast<int>(draw % 11);
  draw /= 11;
  candidate.prints = draw % 4 == 0;
  return candidate;
}

std::string RankingOf(std::vector<int> totals, std::size_t minusOnes) {
  std::sort(totals.begin(), totals.end(), std::greater<>());
  // Added after the sort, which keeps them last.
  totals.insert(totals.end(), minusOnes, -1);
  std::string ranking;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const std::size_t position = i + 1;
    // From position 100 on, the number simply takes three characters.
    if (position < 10) ranking += ' ';
    ranking += std::to_string(position) + ' ' + std::to_string(totals[i]) + "\r\n";
  }
  return ranking;
}

std::string Visible(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n\n";
    else if (static_cast<unsigned char>(c) < 32) shown += "<" + std::to_string(c) + ">";
    else shown += c;
  }
  return shown;
}

}  // namespace mvz::reliability
