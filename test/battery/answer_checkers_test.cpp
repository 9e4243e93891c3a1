#include "tests/answer_checkers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "scripted_console.hpp"

namespace mvz::battery {
namespace {

using mvz::testing::ScriptedConsole;
using mvz::testing::Typed;

// A checker with the item's key bound, as a section calls it.
using Checker = std::function<void(RunState&, terminal::Console&)>;

struct CheckerCase {
  const char* name;
  Checker checker;
  std::string right;   // an answer that must score
  std::string wrong;   // an answer that must not
  std::int16_t RunState::*score;
  int points;
  int echoColour;      // colour the answer shows in (5 is the caller's here)
  int rowsDown;        // where the next output starts, counted from the answer row
  Colour colourAfter;
};

// The caller writes its prompt in magenta, so a checker that keeps the
// caller's colour shows the answer in magenta.
constexpr Colour CallerColour = Colour::Magenta;

const CheckerCase Checkers[] = {
    {"Logic", [](RunState& s, terminal::Console& c) { CheckLogicItem(s, c, 'V'); }, "V", "v",
     &RunState::logicScore, 2, 14, 2, Colour::White},
    {"Knowledge", [](RunState& s, terminal::Console& c) { CheckKnowledgeItem(s, c, 'A'); }, "A", "a",
     &RunState::knowledgeScore, 2, 7, 2, Colour::White},
    {"Word", [](RunState& s, terminal::Console& c) { CheckWordItem(s, c, "AZUL"); }, "AZUL", "AZUL ",
     &RunState::reasoningScore, 3, 11, 1, Colour::White},
    {"Number", [](RunState& s, terminal::Console& c) { CheckNumberItem(s, c, 65); }, "65", "66",
     &RunState::reasoningScore, 3, 11, 1, Colour::White},
    {"Memory", [](RunState& s, terminal::Console& c) { CheckMemoryItem(s, c, 5); }, "05", "50",
     &RunState::memoryScore, 1, 5, 1, CallerColour},
};

std::int16_t SumOfScores(const RunState& s) {
  return static_cast<std::int16_t>(s.logicScore + s.reasoningScore + s.memoryScore + s.knowledgeScore);
}

// Each checker: its points go to its own counter only, its echo colour, the
// row where the next output starts and the colour it leaves in force.
TEST(AnswerCheckers, ScoreEchoAndScreenRhythm) {
  for (const CheckerCase& c : Checkers) {
    SCOPED_TRACE(c.name);
    for (const bool answerIsRight : {true, false}) {
      const std::string& answer = answerIsRight ? c.right : c.wrong;
      SCOPED_TRACE("answer \"" + answer + "\"");
      ScriptedConsole run(Typed({answer}));
      RunState state;
      terminal::Console& console = run.Console();
      console.ClearScreen();
      console.MoveCursor(1, 3);
      console.SetTextColor(CallerColour);
      console.WriteText("Q: ");
      c.checker(state, console);
      EXPECT_EQ(console.View().CurrentColour(), c.colourAfter);
      console.WriteText("#");
      console.Flush();

      const int points = answerIsRight ? c.points : 0;
      EXPECT_EQ(state.*c.score, points);
      EXPECT_EQ(SumOfScores(state), points) << "points went to another section";
      EXPECT_EQ(run.Waits(), 1u);

      auto screen = run.FinalScreen();
      EXPECT_EQ(screen->Text(4, 3, static_cast<int>(answer.size())), answer);
      EXPECT_EQ(screen->Colour(4, 3), c.echoColour);
      EXPECT_EQ(screen->Text(1, 3 + c.rowsDown, 1), "#") << screen->Dump();
      if (c.rowsDown == 2) {
        EXPECT_EQ(screen->TrimmedRow(4), "") << "one empty row after a letter";
      }
    }
  }
}

// An empty line at a letter item gives the carriage return, which matches no
// key but the carriage return itself, and the read takes one more line before
// the item is over.
TEST(AnswerCheckers, EmptyLetterAnswerTakesOneMoreLine) {
  for (const char key : {'V', '\r'}) {
    ScriptedConsole run(Typed({"", "V"}));
    RunState state;
    run.Console().WriteText("Q: ");
    CheckLogicItem(state, run.Console(), key);
    EXPECT_EQ(state.logicScore, key == '\r' ? 2 : 0) << "the letter read is the carriage return";
    EXPECT_EQ(run.Waits(), 2u);
  }
}

// Number answers: blanks around the number and text after it do not count; a
// line without a number (empty, or a slip) is passed over until one comes.
TEST(AnswerCheckers, NumberAnswerIsTheNumberAlone) {
  struct Case {
    std::vector<std::string> lines;
    std::int16_t typed;
  };
  const Case cases[] = {
      {{"   65"}, 65},
      {{"65 anos"}, 65},
      {{"065"}, 65},
      {{"", "65"}, 65},
      {{"sessenta", "65"}, 65},
      {{"20.100", "20100"}, 20100},
      {{"-7"}, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    for (const std::int16_t key : {c.typed, static_cast<std::int16_t>(c.typed + 1)}) {
      ScriptedConsole run(Typed(c.lines));
      EXPECT_EQ(NumberAnswerIs(run.Console(), key), key == c.typed) << "the number read is " << c.typed;
      EXPECT_EQ(run.Waits(), c.lines.size());
    }
    ScriptedConsole run(Typed(c.lines));
    RunState state;
    CheckNumberItem(state, run.Console(), c.typed);
    EXPECT_EQ(state.reasoningScore, 3);
  }
}

}  // namespace
}  // namespace mvz::battery
