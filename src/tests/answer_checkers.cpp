#include "tests/answer_checkers.hpp"

namespace mvz::battery {
namespace {

// Letter answers: only the first character counts, and case matters.
bool LetterIsRight(RunState& state, terminal::Console& console, Colour echo) {
  console.SetTextColor(echo);
  state.TypedLetter = console.ReadLetterLine();
  console.WriteLine();  // an empty row under the answer
  console.SetTextColor(Colour::White);
  return state.TypedLetter == state.ExpectedLetter;
}

}  // namespace

void CheckLogicItem(RunState& state, terminal::Console& console) {
  if (LetterIsRight(state, console, Colour::Yellow)) state.logicScore += LogicItemPoints;
}

void CheckKnowledgeItem(RunState& state, terminal::Console& console) {
  if (LetterIsRight(state, console, Colour::LightGrey)) state.knowledgeScore += KnowledgeItemPoints;
}

void CheckWordItem(RunState& state, terminal::Console& console) {
  console.SetTextColor(Colour::LightCyan);
  state.TypedWord = console.ReadTextLine(WordLength);
  console.SetTextColor(Colour::White);
  // Exact: no trimming, and capitals only.
  if (state.TypedWord == state.ExpectedWord) state.reasoningScore += WordItemPoints;
}

void CheckNumberItem(RunState& state, terminal::Console& console) {
  console.SetTextColor(Colour::LightCyan);
  state.TypedNumber = console.ReadNumberLine();
  console.SetTextColor(Colour::White);
  if (state.TypedNumber == state.ExpectedNumber) state.reasoningScore += NumberItemPoints;
}

void CheckMemoryItem(RunState& state, terminal::Console& console) {
  // No colour of its own: the answer shows in the colour the memory screen set.
  state.TypedNumber = console.ReadNumberLine();
  if (state.TypedNumber == state.ExpectedNumber) state.memoryScore += MemoryItemPoints;
}

}  // namespace mvz::battery
