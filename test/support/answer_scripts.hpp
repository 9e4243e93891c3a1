// Whole test runs as the lines a candidate types, built along the road of a
// run: the choice, each section's title wait and answers, the name, the print
// answer, the verdict wait, the blank screen and the closing screen.
#pragma once

#include <string>
#include <vector>

namespace mvz::testing {

using Lines = std::vector<std::string>;

// The answer key of each section.
inline const Lines LogicKey{"V", "F", "V", "F", "V", "F", "F", "V", "F", "F", "F", "V",
                            "F", "V", "F", "V", "F", "F", "F", "F", "V", "F", "F", "V"};
inline const Lines ReasoningKey{"VENDER", "TIJOLO", "AZUL", "LODO", "PINGUIM", "23 30",
                                "65",     "200",    "2",    "20100", "89",     "13"};
inline const Lines MemoryKey{"12", "5", "10", "27", "38", "53", "97"};
inline const Lines KnowledgeKey{"A", "B", "C", "B", "B", "A", "A", "A", "A", "C"};

struct Answers {
  Lines logic = LogicKey;
  Lines reasoning = ReasoningKey;
  Lines memory = MemoryKey;
  Lines knowledge = KnowledgeKey;
  std::string name = "ANA SOUZA";
  std::string print = "N";
};

// Every line of the run, up to and including the closing screen's.
inline Lines RoadOf(const Answers& answers) {
  Lines lines{"2", "."};  // the choice, the logic title's pause
  lines.insert(lines.end(), answers.logic.begin(), answers.logic.end());
  lines.push_back(".");  // the reasoning title
  lines.insert(lines.end(), answers.reasoning.begin(), answers.reasoning.end());
  lines.insert(lines.end(), {".", "."});  // the memory title and study screen
  lines.insert(lines.end(), answers.memory.begin(), answers.memory.end());
  lines.push_back(".");  // the knowledge title
  lines.insert(lines.end(), answers.knowledge.begin(), answers.knowledge.end());
  lines.insert(lines.end(), {answers.name, answers.print, ".", ".", "."});
  return lines;
}

// Answers that score nothing in any section (lower case, wrong numbers).
inline Answers AllWrong() {
  Answers answers;
  answers.logic = Lines(24, "v");
  answers.reasoning = {"vender", "x", "x", "x", "x", "0 0", "0", "0", "0", "0", "0", "0"};
  answers.memory = Lines(7, "0");
  answers.knowledge = Lines(10, "a");
  return answers;
}

}  // namespace mvz::testing
