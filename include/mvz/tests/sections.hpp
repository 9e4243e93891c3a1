// The quiz's own tests: the four sections a candidate answers, run in this
// order by the test run. Each opens with its own title screen and a wait for a
// line, asks its items from a fixed answer key and adds the points to its score
// in RunState. None pauses or clears at its end; each leaves colour 15 (white)
// in force.
#pragma once

#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::battery {

// Ten deduction problems, 24 V/F items: logicScore 0 to 48.
void LogicTest(RunState& state, terminal::Console& console);
// Word analogies, a number table, series and puzzles: reasoningScore 0 to 39.
void ReasoningTest(RunState& state, terminal::Console& console);
// Seven numbers to memorise and recall: memoryScore 0 to 7.
void MemoryTest(RunState& state, terminal::Console& console);
// Ten multiple-choice questions: knowledgeScore 0 to 20.
void KnowledgeTest(RunState& state, terminal::Console& console);

}  // namespace mvz::battery
