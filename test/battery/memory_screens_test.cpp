// The memory section as the terminal shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_run.hpp"

namespace mvz::battery {
namespace {

using testing::SectionRun;

constexpr int LightGrey = 7, LightCyan = 11, Yellow = 14, White = 15;

const std::string Indent(35, ' ');
const std::vector<std::string> Key{"12", "5", "10", "27", "38", "53", "97"};

std::vector<std::string> WithPauses(std::vector<std::string> answers) {
  answers.insert(answers.begin(), {"ok", "ok"});
  return answers;
}

TEST(MemoryScreens, TitleInYellowAtColumn32OfRow12) {
  SectionRun run(MemoryTest);
  auto screen = run.screen->ScreenAtWait(0);
  EXPECT_EQ(screen->TrimmedRow(12), std::string(31, ' ') + "TESTE DE MEMORIA");
  EXPECT_EQ(screen->Colour(32, 12), Yellow);
}

// The numbers to remember stand at column 39 of rows 8 to 14.
TEST(MemoryScreens, StudyScreen) {
  SectionRun run(MemoryTest, {"ok"});
  auto screen = run.screen->ScreenAtWait(1);
  EXPECT_EQ(screen->Text(1, 1, 79),
            "1) Leia e grave cada numero na ordem em que se apresenta e depois digite cada  ");
  EXPECT_EQ(screen->TrimmedRow(2),
            "numero na ordem como se apresenta abaixo.Voce tem 2 minutos para decorar.");
  EXPECT_EQ(screen->Colour(1, 1), LightGrey);
  EXPECT_EQ(screen->Colour(1, 2), LightGrey);
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(screen->TrimmedRow(row), "") << row;
  const char letters[] = "abcdefg";
  for (int i = 0; i < 7; ++i) {
    const int row = 8 + i;
    SCOPED_TRACE(row);
    EXPECT_EQ(screen->TrimmedRow(row), Indent + letters[i] + ") " + Key[static_cast<std::size_t>(i)]);
    EXPECT_EQ(screen->Colour(36, row), White);
    EXPECT_EQ(screen->Colour(39, row), White);
  }
  EXPECT_EQ(screen->TrimmedRow(15), "");
}

// The prompts take the rows of the study lines, and each answer, in white,
// starts at column 39 where its number stood.
TEST(MemoryScreens, RecallScreenAnswersAtColumn39) {
  SectionRun run(MemoryTest, WithPauses(Key));
  ASSERT_FALSE(run.inputRanOut);
  auto screen = run.screen->FinalScreen();
  for (int row : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(screen->TrimmedRow(row), "") << row;
  EXPECT_EQ(screen->TrimmedRow(4), std::string(22, ' ') + "Escreva na ordem que foi apresentada.");
  EXPECT_EQ(screen->Colour(23, 4), LightCyan);
  const char letters[] = "abcdefg";
  for (int i = 0; i < 7; ++i) {
    const int row = 8 + i;
    SCOPED_TRACE(row);
    const std::string& answer = Key[static_cast<std::size_t>(i)];
    EXPECT_EQ(screen->TrimmedRow(row), Indent + letters[i] + ") " + answer);
    EXPECT_EQ(screen->Colour(36, row), White);
    EXPECT_EQ(screen->Text(39, row, static_cast<int>(answer.size())), answer);
    EXPECT_EQ(screen->Colour(39, row), White);
  }
}

// Enter alone does not answer: the answer then stands at column 1 of the next
// row, and the later prompts come one row lower.
TEST(MemoryScreens, EmptyLinePushesLaterPromptsDown) {
  SectionRun run(MemoryTest, WithPauses({"12", "", "5", "10", "27", "38", "53", "97"}));
  ASSERT_FALSE(run.inputRanOut);
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(9), Indent + "b)");
  EXPECT_EQ(screen->TrimmedRow(10), "5");
  EXPECT_EQ(screen->TrimmedRow(11), Indent + "c) 10");
  EXPECT_EQ(screen->TrimmedRow(15), Indent + "g) 97");
  EXPECT_EQ(run.state.memoryScore, 7);
}

}  // namespace
}  // namespace mvz::battery
