// The answer checkers: each reads one answer, typed right behind the prompt
// the section has just written, and compares it with the item's key. The
// candidate is never told whether it was right. On return the cursor is at
// column 1 below the answer: one empty row follows a letter answer, none
// follows a word or number answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::battery {

// Points of one right answer, per checker.
inline constexpr int LogicItemPoints = 2;
inline constexpr int KnowledgeItemPoints = 2;
inline constexpr int WordItemPoints = 3;
inline constexpr int NumberItemPoints = 3;
inline constexpr int MemoryItemPoints = 1;

// Keys and typed words count only their first six characters.
inline constexpr std::size_t WordLength = 6;

// The comparisons. Letters: the first character of a line, echoed in `echo`,
// then an empty row and white. Words: the first six characters, exact, in
// light cyan. Numbers: by the number rule, in light cyan, or in the colour in
// force for a remembered number.
bool LetterAnswerIs(terminal::Console& console, Colour echo, char key);
bool WordAnswerIs(terminal::Console& console, std::string_view key);
bool NumberAnswerIs(terminal::Console& console, std::int16_t key);
bool RememberedNumberIs(terminal::Console& console, std::int16_t key);

// The same, each adding its points to its section's score when right.
void CheckLogicItem(RunState& state, terminal::Console& console, char key);          // V/F, yellow
void CheckKnowledgeItem(RunState& state, terminal::Console& console, char key);      // a/b/c, light grey
void CheckWordItem(RunState& state, terminal::Console& console, std::string_view key);
void CheckNumberItem(RunState& state, terminal::Console& console, std::int16_t key);
void CheckMemoryItem(RunState& state, terminal::Console& console, std::int16_t key);

}  // namespace mvz::battery
