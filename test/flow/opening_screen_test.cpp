// The opening screen and its choices, as the terminal shows them.
#include <gtest/gtest.h>

#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

TEST(OpeningScreen, ShowsTitleMakerChoicesAndPrompt) {
  DataDirectory dir;
  auto run = RunWholeProgram("3\n\n", dir);
  auto screen = run.screen->ScreenAtWait(0);
  // The last word of row 4 is listed letter by letter because its colours alternate between 2 and
  // 14.
  ExpectTexts(*screen, {
      {13, 2, "MERVALOZ", 15},
      {22, 2, "-  QI  -", 7},
      {32, 2, "VERSAO", 15},
      {40, 2, "1.0", 11},
      {13, 3, "PARA CONSEGUIR NOVAS VERSOES FACA CONTATOS - TEL:", 7},
      {13, 4, "KALDOVETRANIX", 11},
      {28, 4, "-  O MAIOR ACERVO DE UTILITARIOS DO", 7},
      {64, 4, "B", 2}, {65, 4, "R", 14}, {66, 4, "A", 2},
      {67, 4, "S", 14}, {68, 4, "I", 2}, {69, 4, "L", 14},
      {31, 11, "<1>", 2}, {35, 11, "AJUDA PROGRAMA", 15},
      {31, 13, "<2>", 2}, {35, 13, "ENTRA PROGRAMA", 15},
      {31, 15, "<3>", 2}, {35, 15, "SAIDA PARA DOS", 15},
      {7, 22, "Digite o numero :", 7},
  });
  EXPECT_EQ(screen->Text(1, 2, 12), std::string(12, ' '));
  EXPECT_EQ(screen->Text(1, 22, 6), std::string(6, ' '));
  ExpectEmptyRows(*screen, {1, 5, 6, 7, 8, 9, 10, 12, 14, 16, 17, 18, 19, 20, 21, 23, 24, 25});
  EXPECT_EQ(screen->CursorRow(), 22);
  // The prompt's 17 characters fill columns 7 to 23 and a blank follows, so the answer starts at
  // 25.
  EXPECT_EQ(screen->CursorColumn(), 25);
}

TEST(OpeningScreen, ContactLineFitsOnRow3) {
  DataDirectory dir;
  auto run = RunWholeProgram("3\n\n", dir);
  auto screen = run.screen->ScreenAtWait(0);
  const std::string row3 = screen->TrimmedRow(3);
  // 12 blanks and the 49 characters up to the colon make 61, so a longer row has something after
  // it. The limit of 80 keeps it from running on to row 4.
  EXPECT_GT(row3.size(), 61u) << "a telephone number follows the colon";
  EXPECT_LT(row3.size(), 80u);
  // Drops the 12 blanks of the margin and compares the rest in one piece, gaps between the
  // coloured parts included.
  EXPECT_EQ(screen->TrimmedRow(4).substr(12), "KALDOVETRANIX  -  O MAIOR ACERVO DE UTILITARIOS DO BRASIL");
}

TEST(OpeningScreen, ChoiceEchoesInWhiteAndOnlyANumberIsAChoice) {
  DataDirectory dir;
  // Of these lines only the third is a choice: the blank before the 3 is skipped and the words
  // after it are ignored.
  auto run = RunWholeProgram("\nabc\n 3 and more\nbye\n", dir);
  auto second = run.screen->ScreenAtWait(1);
  EXPECT_EQ(second->CursorRow(), 23) << "Enter alone moved the cursor down a row";
  EXPECT_EQ(second->CursorColumn(), 1);
  auto third = run.screen->ScreenAtWait(2);
  EXPECT_EQ(third->Text(1, 23, 3), "abc") << "passed over, still waiting";
  EXPECT_EQ(third->Colour(1, 23), 15);
  EXPECT_EQ(third->CursorRow(), 24);
  EXPECT_EQ(run.screen->Waits(), 4u) << "three lines at the opening screen, one at the closing screen";
  EXPECT_EQ(run.exitStatus, 0);
}

// Every choice but 1 and 2 leaves through the closing screen with status 0.
TEST(OpeningScreen, OtherChoicesLeaveThroughTheClosingScreen) {
  // The samples cover numbers outside the menu, blanks before and text after the number, a "$"
  // form, and 65539, which is 65536 + 3. A line that was not taken as a number would be passed
  // over, and wait 1 would still be the opening screen.
  for (const char* choice : {"3", "0", "-1", "4", "99", "  3", "3 x", "$3", "65539"}) {
    DataDirectory dir;
    auto run = RunWholeProgram(std::string(choice) + "\nok\n", dir);
    EXPECT_EQ(run.exitStatus, 0) << choice;
    ASSERT_EQ(run.screen->Waits(), 2u) << choice;
    auto closing = run.screen->ScreenAtWait(1);
    EXPECT_EQ(closing->Text(35, 19, 7), "WARNING") << choice;
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister) << choice;
    EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking) << choice;
    EXPECT_FALSE(run.printerCreated) << choice;
  }
}

TEST(StartUp, MissingDataFileEndsWithError2BeforeAnythingIsDrawn) {
  for (const char* missing : {"MVZ.DAD", "MVZ.SAI"}) {
    DataDirectory dir;
    dir.Remove(missing);
    auto run = RunWholeProgram("3\n\n", dir);
    EXPECT_EQ(run.exitStatus, 2) << missing;
    EXPECT_EQ(run.screen->Waits(), 0u) << missing;
    // The message must be the very start of the output, so nothing was written before it. Terminal
    // control sequences begin with the escape character, and its absence shows that no colour or
    // cursor movement was sent.
    EXPECT_TRUE(run.screen->Output().starts_with("Runtime error 002 at ")) << run.screen->Output();
    EXPECT_EQ(run.screen->Output().find('\x1b'), std::string::npos) << "nothing drawn";
  }
}

TEST(StartUp, EndOfInputIsRunTimeError100) {
  DataDirectory dir;
  auto run = RunWholeProgram("", dir);
  EXPECT_EQ(run.exitStatus, 100);
  auto screen = run.screen->FinalScreen();
  // The opening screen is already drawn when the first read fails, so the message comes on the row
  // below the prompt. Just its fixed first 21 characters are compared, not what follows "at".
  EXPECT_EQ(screen->Text(1, 23, 21), "Runtime error 100 at ");
  EXPECT_EQ(screen->Colour(1, 23), 7);
}

}  // namespace
}  // namespace mvz::testing
