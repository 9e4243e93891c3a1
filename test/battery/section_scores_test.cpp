// Whole answer sets typed into each section, and the score each must give.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "section_run.hpp"

namespace mvz::battery {
namespace {

using testing::Section;
using testing::SectionRun;
using Lines = std::vector<std::string>;

// Any non-empty line leaves a title or study screen.
const std::string Pause = "ok";

// ---- Answer sets, one line per wait --------------------------------------

// The logic key, item by item: 1a, 2a 2b, 3a, 4a 4b, 5a-c, 6a-c, 7a-c, 8a-c, 9a-c, 10a-c.
const std::string LogicKey = "V" "FV" "F" "VF" "FVF" "FFV" "FVF" "VFF" "FFV" "FFV";

// Gives one line of one character for each letter, after the line that leaves the title. The
// letters must follow the order of the items, so index 1 of the result is item 1a.
Lines LogicAnswers(const std::string& letters) {
  Lines lines{Pause};
  for (char letter : letters) lines.emplace_back(1, letter);
  return lines;
}

// Follows the same key with whole words in place of letters. The table expects the same full
// score, which holds only if the letter a word starts with is enough.
Lines LogicAnswersAsWords() {
  Lines lines{Pause};
  for (char letter : LogicKey) lines.emplace_back(letter == 'V' ? "VERDADEIRO" : "FALSO");
  return lines;
}

// Starts as the full set of right answers, and each method spoils or rewrites one part, so a table
// entry names just what differs from the key. The methods return the object itself to allow
// chaining, and the conversion at the end gives the flat list that the section reads.
struct ReasoningAnswers {
  Lines words{"VENDER", "TIJOLO", "AZUL", "LODO", "PINGUIM"};
  // Down the left of the table the steps grow by one: 1, 5, 10, 16 rise by 4, 5, 6, so 7 more
  // gives 23. On the right, 4, 9, 15, 22 rise by 5, 6, 7, so 8 more gives 30.
  Lines pair{"23 30"};
  // In the order asked: 25 + 40 = 65; 200 for the second series; 2 hours, as the train's front
  // must cover 2 km before its tail is out; 200 x 201 / 2 = 20100; 45 + 45 - 1 = 89, as there is
  // no year zero; 5 + 8 = 13.
  Lines numbers{"65", "200", "2", "20100", "89", "13"};

  ReasoningAnswers& Word(std::size_t item, std::string word) {
    words[item] = std::move(word);
    return *this;
  }
  ReasoningAnswers& Pair(Lines lines) {
    pair = std::move(lines);
    return *this;
  }
  // Puts one or more lines in the place of one answer, so a passed-over line can come before the
  // right one. Giving more than one line moves the later answers along, and a second call must
  // count its index from the changed list.
  ReasoningAnswers& Number(std::size_t item, Lines lines) {
    numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(item));
    numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(item), lines.begin(), lines.end());
    return *this;
  }
  // Builds a new list, so the entry in the table does not depend on the temporary it came from.
  // The words, the pair and the numbers must stay in this order, which is the order the section
  // asks for them.
  operator Lines() const {
    Lines lines{Pause};
    for (const Lines* part : {&words, &pair, &numbers}) lines.insert(lines.end(), part->begin(), part->end());
    return lines;
  }
};

// Two pauses here, one for the title and one for the study screen; the other sections have only
// the title's.
Lines MemoryAnswers(const Lines& numbers) {
  Lines lines{Pause, Pause};
  lines.insert(lines.end(), numbers.begin(), numbers.end());
  return lines;
}
const Lines MemoryKey{"12", "5", "10", "27", "38", "53", "97"};

Lines KnowledgeAnswers(const Lines& letters) {
  Lines lines{Pause};
  lines.insert(lines.end(), letters.begin(), letters.end());
  return lines;
}
const Lines KnowledgeKey{"A", "B", "C", "B", "B", "A", "A", "A", "A", "C"};

// Works on its own copy, so the shared keys stay as they are. `at` must be a valid index, and its
// meaning depends on the list: in LogicAnswers(...) index 0 is the title's pause and 1 the first
// item, while in KnowledgeKey, which has no pause yet, 0 is the first item.
Lines Replaced(Lines lines, std::size_t at, const Lines& with) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), with.begin(), with.end());
  return lines;
}

std::string Lowered(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, and a plain char may be negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Lines Lowered(Lines lines) {
  for (std::string& line : lines) line = Lowered(line);
  return lines;
}

// ---- The table -----------------------------------------------------------

struct AnswerSet {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Section section;
  // A pointer to the member the section should fill, which lets one test body serve all four
  // sections.
  std::int16_t RunState::*score;
  Lines lines;
  // Full marks are 24 x 2 = 48 for logic, 13 x 3 = 39 for reasoning (5 words, 2 gaps, 6 numbers),
  // 7 x 1 = 7 for memory and 10 x 2 = 20 for knowledge.
  int expected;
};

// The logic key holds 15 F and 9 V, hence 30 and 18 for answers all alike. The word cases fit a
// comparison of the first six characters: the blank in "VENDER " comes seventh and does no harm,
// while the one in "AZUL " comes fifth and costs 3 points. In the reversed memory list only the
// middle number, 27, keeps its place. The entries are built from the keys above, which must
// therefore stay defined before this table.
const AnswerSet Sets[] = {
    {"LogicKey", LogicTest, &RunState::logicScore, LogicAnswers(LogicKey), 48},
    {"LogicAllF", LogicTest, &RunState::logicScore, LogicAnswers(std::string(24, 'F')), 30},
    {"LogicAllV", LogicTest, &RunState::logicScore, LogicAnswers(std::string(24, 'V')), 18},
    {"LogicLowerCase", LogicTest, &RunState::logicScore, LogicAnswers(Lowered(LogicKey)), 0},
    {"LogicWholeWords", LogicTest, &RunState::logicScore, LogicAnswersAsWords(), 48},
    // The empty line costs item 1a, and the "V" after it is taken and thrown away.
    {"LogicEmptyLineTakesOneMore", LogicTest, &RunState::logicScore,
     Replaced(LogicAnswers(LogicKey), 1, {"", "V"}), 46},

    {"ReasoningKey", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers(), 39},
    {"ReasoningLowerCaseWords", ReasoningTest, &RunState::reasoningScore,
     ReasoningAnswers().Word(0, "vender").Word(1, "tijolo").Word(2, "azul").Word(3, "lodo").Word(4, "pinguim"), 24},
    {"PinguiScores", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(4, "PINGUI"), 39},
    {"PinguinsScores", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(4, "PINGUINS"), 39},
    {"PinguFails", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(4, "PINGU"), 36},
    {"VenderamScores", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(0, "VENDERAM"), 39},
    {"VenderTrailingBlankScores", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(0, "VENDER "), 39},
    {"AzulTrailingBlankFails", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(2, "AZUL "), 36},
    {"AzulLeadingBlankFails", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Word(2, " AZUL"), 36},
    {"PairBothRight", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"  23   30  "}), 39},
    {"PairSecondWrong", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"23 31"}), 36},
    {"PairFirstWrong", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"22 30"}), 36},
    {"PairSwapped", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"30 23"}), 33},
    {"PairOnTwoLines", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"23", "30"}), 39},
    {"PairAfterEmptyLine", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Pair({"", "23 30"}), 39},
    // A slip is passed over like an empty line; the next line answers.
    {"PairWithCommaPassedOver", ReasoningTest, &RunState::reasoningScore,
     ReasoningAnswers().Pair({"23,30", "23 30"}), 39},
    {"ThousandsPointPassedOver", ReasoningTest, &RunState::reasoningScore,
     ReasoningAnswers().Number(3, {"20.100", "20100"}), 39},
    {"NumberAfterEmptyLine", ReasoningTest, &RunState::reasoningScore, ReasoningAnswers().Number(0, {"", "65"}), 39},
    {"NumberWithTextAfterIt", ReasoningTest, &RunState::reasoningScore,
     ReasoningAnswers().Number(2, {"  2 horas"}), 39},

    {"MemoryKey", MemoryTest, &RunState::memoryScore, MemoryAnswers(MemoryKey), 7},
    {"MemoryReversed", MemoryTest, &RunState::memoryScore,
     MemoryAnswers({"97", "53", "38", "27", "10", "5", "12"}), 1},
    {"MemoryFourRight", MemoryTest, &RunState::memoryScore,
     MemoryAnswers({"12", "5", "10", "27", "0", "0", "0"}), 4},
    {"MemoryLeadingZero", MemoryTest, &RunState::memoryScore,
     MemoryAnswers({"12", "05", "10", "27", "38", "53", "97"}), 7},
    {"MemoryAfterEmptyLine", MemoryTest, &RunState::memoryScore,
     MemoryAnswers({"12", "", "5", "10", "27", "38", "53", "97"}), 7},

    {"KnowledgeKey", KnowledgeTest, &RunState::knowledgeScore, KnowledgeAnswers(KnowledgeKey), 20},
    {"KnowledgeLowerCase", KnowledgeTest, &RunState::knowledgeScore, KnowledgeAnswers(Lowered(KnowledgeKey)), 0},
    {"KnowledgeWordStartingWrong", KnowledgeTest, &RunState::knowledgeScore,
     KnowledgeAnswers(Replaced(KnowledgeKey, 0, {"Dinamarca"})), 18},
    {"KnowledgeWordStartingRight", KnowledgeTest, &RunState::knowledgeScore,
     KnowledgeAnswers(Replaced(KnowledgeKey, 0, {"A Dinamarca"})), 20},
    {"KnowledgeEmptyLineTakesOneMore", KnowledgeTest, &RunState::knowledgeScore,
     KnowledgeAnswers(Replaced(KnowledgeKey, 0, {"", "A"})), 18},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const AnswerSet& set, std::ostream* out) { *out << set.name; }

class SectionScores : public ::testing::TestWithParam<AnswerSet> {};

// Every line is taken exactly once, the points land in the section's own
// score only, and white is in force when the section returns.
TEST_P(SectionScores, GiveTheScoreOfTheAnswerSet) {
  const AnswerSet& set = GetParam();
  SectionRun run(set.section, set.lines);
  // Stops here, since the score of a run that was cut short says nothing about the answer set.
  ASSERT_FALSE(run.inputRanOut) << "the section asked for more lines than the answer set has";
  EXPECT_EQ(run.screen->Waits(), set.lines.size()) << "lines left unread";
  EXPECT_EQ(run.state.*set.score, set.expected);
  const RunState& s = run.state;
  // With the section's own score checked above, an equal sum means that the other three add up to
  // nothing.
  EXPECT_EQ(s.logicScore + s.reasoningScore + s.memoryScore + s.knowledgeScore, set.expected);
  EXPECT_EQ(run.screen->Console().View().CurrentColour(), Colour::White);
}

INSTANTIATE_TEST_SUITE_P(AnswerSets, SectionScores, ::testing::ValuesIn(Sets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mvz::battery
