// The five answer checkers: each reads one answer in its own colour, compares
// it with the key the section has just stored in RunState, and adds its points
// to its section's score. The candidate is never told whether it was right.
//
// Calling contract, the same for every item: store the key in the slot of the
// checker's kind (ExpectedLetter, ExpectedWord or ExpectedNumber), write the
// prompt with WriteText so the answer is typed right behind it, then call the
// checker. On return the cursor is at column 1 below the answer: one empty row
// follows a letter answer, none follows a word or number answer.
#pragma once

#include <cstddef>

#include "mvz/run_state.hpp"
#include "terminal/console.hpp"

namespace mvz::battery {

// Points of one right answer, per checker.
inline constexpr int LogicItemPoints = 2;
inline constexpr int KnowledgeItemPoints = 2;
inline constexpr int WordItemPoints = 3;
inline constexpr int NumberItemPoints = 3;
inline constexpr int MemoryItemPoints = 1;

// Keys and typed words count only their first six characters.
inline constexpr std::size_t WordLength = 6;

// A V/F answer, echoed in yellow; 2 points to logicScore.
void CheckLogicItem(RunState& state, terminal::Console& console);
// An a/b/c answer as a capital letter, echoed in light grey; 2 points to knowledgeScore.
void CheckKnowledgeItem(RunState& state, terminal::Console& console);
// A word of the analogies, echoed in light cyan; 3 points to reasoningScore.
void CheckWordItem(RunState& state, terminal::Console& console);
// A number of the reasoning section, echoed in light cyan; 3 points to reasoningScore.
void CheckNumberItem(RunState& state, terminal::Console& console);
// A remembered number, echoed in the caller's colour; 1 point to memoryScore.
void CheckMemoryItem(RunState& state, terminal::Console& console);

}  // namespace mvz::battery
