// The logic section as the terminal shows it.
#include <gtest/gtest.h>

#include "section_run.hpp"

namespace mvz::battery {
namespace {

using testing::SectionRun;

constexpr int LightGrey = 7, LightBlue = 9, LightRed = 12, Yellow = 14, White = 15;

// The title's 15 characters fill columns 33 to 47, so both ends are probed for colour. The empty
// rows are the screen's first and last and the two next to the title.
TEST(LogicScreens, TitleInLightRedAtColumn33OfRow12) {
  SectionRun run(LogicTest);
  auto screen = run.screen->ScreenAtWait(0);
  EXPECT_EQ(screen->TrimmedRow(12), std::string(32, ' ') + "TESTE DE LOGICA");
  EXPECT_EQ(screen->Colour(33, 12), LightRed);
  EXPECT_EQ(screen->Colour(47, 12), LightRed);
  for (int row : {1, 11, 13, 25}) EXPECT_EQ(screen->TrimmedRow(row), "") << row;
}

// Instruction, premise and the first conclusion share one screen.
TEST(LogicScreens, QuestionOneBelowTheInstruction) {
  // The only line given ends the title's wait, so this is the screen before any answer. The
  // instruction has three coloured stretches, columns 1 to 15, 17 to 25 and 27 to 47, each probed
  // at its first and last character.
  SectionRun run(LogicTest, {"ok"});
  auto screen = run.screen->ScreenAtWait(1);
  EXPECT_EQ(screen->TrimmedRow(1), "Responda V ou F MAIUSCULO em todas as questoes.");
  EXPECT_EQ(screen->Colour(1, 1), Yellow);
  EXPECT_EQ(screen->Colour(15, 1), Yellow);
  EXPECT_EQ(screen->Colour(17, 1), LightBlue);
  EXPECT_EQ(screen->Colour(25, 1), LightBlue);
  EXPECT_EQ(screen->Colour(27, 1), Yellow);
  EXPECT_EQ(screen->Colour(47, 1), Yellow);
  EXPECT_EQ(screen->TrimmedRow(2), "");
  EXPECT_EQ(screen->TrimmedRow(3), "1.Elefantes sao animais. Animais possuem patas. Logo:");
  EXPECT_EQ(screen->Colour(1, 3), LightGrey);
  EXPECT_EQ(screen->TrimmedRow(4), "");
  EXPECT_EQ(screen->TrimmedRow(5), "a) Elefantes possuem patas :");
  EXPECT_EQ(screen->Colour(1, 5), White);
  // The colon stands at column 28 and a blank follows it, so the answer starts at 30.
  EXPECT_EQ(screen->CursorColumn(), 30);
  EXPECT_EQ(screen->CursorRow(), 5);
}

// The answer shows in yellow behind its prompt, and the next prompt comes two
// rows lower.
TEST(LogicScreens, AnswersInYellowTwoRowsApart) {
  // Question 1 has a single conclusion, so V finishes it and FALSO goes to 2 a), which leaves wait
  // 3 at 2 b). The whole word shows in columns 45 to 49, yet none of it is left over as an answer
  // to b), whose row still ends at its colon.
  SectionRun run(LogicTest, {"ok", "V", "FALSO"});
  auto screen = run.screen->ScreenAtWait(3);
  EXPECT_EQ(screen->TrimmedRow(1), "2.Poucas lojas desta rua tem luminosos,mas todas possuem toldo. Logo :");
  EXPECT_EQ(screen->Colour(1, 1), LightGrey);
  EXPECT_EQ(screen->TrimmedRow(2), "");
  EXPECT_EQ(screen->TrimmedRow(3), "a) Algumas nao possuem toldo nem luminoso : FALSO");
  EXPECT_EQ(screen->Colour(1, 3), White);
  EXPECT_EQ(screen->Colour(45, 3), Yellow);
  EXPECT_EQ(screen->Colour(49, 3), Yellow);
  EXPECT_EQ(screen->TrimmedRow(4), "");
  EXPECT_EQ(screen->TrimmedRow(5), "b) Outros tem luminoso e tambem toldo     :");
  EXPECT_EQ(screen->CursorColumn(), 45);
  EXPECT_EQ(screen->CursorRow(), 5);
}

// After the last item the last question stays on the screen: a premise of two
// rows, one empty row, then its three conclusions two rows apart.
TEST(LogicScreens, LastQuestionStaysWithItsAnswers) {
  std::vector<std::string> lines{"ok"};
  // One answer for each of the 24 items. Whether F is right makes no difference, as only the
  // layout is checked.
  for (int i = 0; i < 24; ++i) lines.emplace_back("F");
  SectionRun run(LogicTest, lines);
  ASSERT_FALSE(run.inputRanOut);
  auto screen = run.screen->FinalScreen();
  // This row is 78 characters long, short of the 80 that would wrap and push the second row of the
  // premise down by one.
  EXPECT_EQ(screen->TrimmedRow(1), "10.O pelotao B atacou o inimigo e talvez tenha sido aniquilado.Simoes, um com-");
  EXPECT_EQ(screen->TrimmedRow(2), "ponente do pelotao B, restabelecia-se num hospital da base. Logo :");
  EXPECT_EQ(screen->Colour(1, 2), LightGrey);
  EXPECT_EQ(screen->TrimmedRow(3), "");
  EXPECT_EQ(screen->TrimmedRow(4), "a) O resto do pelotao B foi aniquilado      : F");
  EXPECT_EQ(screen->TrimmedRow(6), "b) Todos do pelotao B foram aniquilados     : F");
  EXPECT_EQ(screen->TrimmedRow(8), "c) Nem todos do pelotao B foram aniquilados : F");
  // Blanks before the colons line the three prompts up, so every answer lands in column 47.
  for (int row : {4, 6, 8}) EXPECT_EQ(screen->Colour(47, row), Yellow) << row;
  // A scroll would have moved the rows up, and the row numbers above would no longer be those the
  // section wrote to.
  EXPECT_EQ(screen->Scrolls(), 0);
}

}  // namespace
}  // namespace mvz::battery
