#include "tests/answer_checkers.hpp"

#include "mvz/terminal/utf8.hpp"

namespace mvz::battery {

bool LetterAnswerIs(terminal::Console& console, Colour echo, char key) {
  console.SetTextColor(echo);
  const char typed = console.ReadLetterLine();
  console.WriteLine();  // an empty row under the answer
  console.SetTextColor(Colour::White);
  return typed == key;  // only the first character counts, and case matters
}

bool WordAnswerIs(terminal::Console& console, std::string_view key) {
  console.SetTextColor(Colour::LightCyan);
  const std::string typed = console.ReadTextLine(WordLength);
  console.SetTextColor(Colour::White);
  // Exact: no trimming, and capitals only.
  return typed == terminal::FirstCharacters(key, WordLength);
}

bool NumberAnswerIs(terminal::Console& console, std::int16_t key) {
  console.SetTextColor(Colour::LightCyan);
  const std::int16_t typed = console.ReadNumberLine();
  console.SetTextColor(Colour::White);
  return typed == key;
}

bool RememberedNumberIs(terminal::Console& console, std::int16_t key) {
  // No colour of its own: the answer shows in the colour the memory screen set.
  return console.ReadNumberLine() == key;
}

void CheckLogicItem(RunState& state, terminal::Console& console, char key) {
  if (LetterAnswerIs(console, Colour::Yellow, key)) state.logicScore += LogicItemPoints;
}

void CheckKnowledgeItem(RunState& state, terminal::Console& console, char key) {
  if (LetterAnswerIs(console, Colour::LightGrey, key)) state.knowledgeScore += KnowledgeItemPoints;
}

void CheckWordItem(RunState& state, terminal::Console& console, std::string_view key) {
  if (WordAnswerIs(console, key)) state.reasoningScore += WordItemPoints;
}

void CheckNumberItem(RunState& state, terminal::Console& console, std::int16_t key) {
  if (NumberAnswerIs(console, key)) state.reasoningScore += NumberItemPoints;
}

void CheckMemoryItem(RunState& state, terminal::Console& console, std::int16_t key) {
  if (RememberedNumberIs(console, key)) state.memoryScore += MemoryItemPoints;
}

}  // namespace mvz::battery
