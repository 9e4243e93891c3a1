// The help menu, its three pages and the way back, as the terminal shows them.
#include <gtest/gtest.h>

#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

TEST(HelpMenu, ShowsFourEntriesAndWaitsInvisibly) {
  DataDirectory dir;
  // The waits are the opening screen (0), the menu (1), the menu again after "abc" (2) and the
  // closing screen (3). The 0 leaves the menu and "bye" ends the run.
  auto run = RunWholeProgram("1\nabc\n0\nbye\n", dir);
  auto menu = run.screen->ScreenAtWait(1);
  // Each entry gives column, row, text and colour, with the column first, as in Text and Colour.
  ExpectTexts(*menu, {
      {34, 3, "MENU PRINCIPAL", 15},
      {34, 4, "--------------", 11},
      {33, 10, "<1>", 11}, {37, 10, "SOBRE M.V.Z.", 7},
      {33, 12, "<2>", 11}, {37, 12, "PONTUACAO", 7},
      {33, 14, "<3>", 11}, {37, 14, "INTRUCOES", 7},
      {33, 16, "<4>", 11}, {37, 16, "SAIDA MENU", 7},
  });
  ExpectEmptyRows(*menu, {1, 2, 5, 6, 7, 8, 9, 11, 13, 15, 17});
  // The menu shows no prompt, and row 17, where the cursor waits, is among the rows checked as
  // empty.
  EXPECT_EQ(menu->CursorRow(), 17);
  EXPECT_EQ(menu->CursorColumn(), 1);
  // "abc" is no number, so the menu goes on waiting; typed in black, it
  // stays invisible.
  auto afterTyping = run.screen->ScreenAtWait(2);
  EXPECT_EQ(afterTyping->Text(34, 3, 14), "MENU PRINCIPAL");
  EXPECT_EQ(afterTyping->Text(1, 17, 3), "abc");
  for (int column = 1; column <= 3; ++column) EXPECT_EQ(afterTyping->Colour(column, 17), 0);
}

TEST(HelpMenu, AboutPage) {
  DataDirectory dir;
  // The first 1 opens the menu and the second this page, which is wait 2. The "x" ends the page's
  // pause and the 0 leaves the menu. The checks look only at wait 2, so how the run ends plays no
  // part in them.
  auto run = RunWholeProgram("1\n1\nx\n0\n\n", dir);
  auto page = run.screen->ScreenAtWait(2);
  ExpectTexts(*page, {
      {33, 1, "SOBRE TESTE QI", 15},
      {33, 2, "--------------", 5},
      {1, 7, "NOME        :", 15}, {15, 7, "MERVALOZ", 7},
      {1, 8, "VERSAO      :", 15}, {15, 8, "1.0", 14},
      {1, 9, "PROGRAMADOR :", 15}, {15, 9, "TAVRO QUENSK", 11},
  });
  ExpectEmptyRows(*page, {3, 4, 5, 6, 10});
  EXPECT_EQ(page->CursorRow(), 10);
  EXPECT_EQ(page->CursorColumn(), 1);
}

TEST(HelpMenu, ScoringPage) {
  DataDirectory dir;
  auto run = RunWholeProgram("1\n2\nx\n0\n\n", dir);
  auto page = run.screen->ScreenAtWait(2);
  // The totals agree with the points for each item: 24 logic answers at 2 give 48, 13 in reasoning
  // at 3 give 39, 7 in memory at 1 give 7 and 10 in knowledge at 2 give 20, which makes 114. The
  // memory total is padded to two digits.
  ExpectTexts(*page, {
      {37, 1, "PONTUACAO", 15},
      {37, 2, "---------", 5},
      {1, 6, "PARTE LOGICA        :", 7}, {23, 6, "2", 14}, {25, 6, "PONTOS CADA ITEM", 7},
      {1, 7, "PARTE RACIOCINIO    :", 7}, {23, 7, "3", 14}, {25, 7, "PONTOS CADA ITEM", 7},
      {1, 8, "PARTE MEMORIA       :", 7}, {23, 8, "1", 14}, {25, 8, "PONTOS CADA ITEM", 7},
      {1, 9, "PARTE CONHECIMENTOS :", 7}, {23, 9, "2", 14}, {25, 9, "PONTOS CADA ITEM", 7},
      {1, 11, "TOTAL LOGICA        :", 15}, {23, 11, "48", 14},
      {1, 12, "TOTAL RACIOCINIO    :", 15}, {23, 12, "39", 14},
      {1, 13, "TOTAL MEMORIA       :", 15}, {23, 13, "07", 14},
      {1, 14, "TOTAL CONHECIMENTOS :", 15}, {23, 14, "20", 14},
      {1, 15, "TOTAL GERAL         :", 15}, {23, 15, "114", 2},
  });
  ExpectEmptyRows(*page, {3, 4, 5, 10, 16});
  EXPECT_EQ(page->CursorRow(), 16);
}

TEST(HelpMenu, InstructionsPage) {
  DataDirectory dir;
  auto run = RunWholeProgram("1\n3\nx\n0\n\n", dir);
  auto page = run.screen->ScreenAtWait(2);
  ExpectTexts(*page, {
      {35, 2, "INSTRUCOES", 15},
      {35, 3, "----------", 5},
      {9, 7, "1)", 15}, {12, 7, "Responda todas as questoes com letras maiusculas", 7},
      {9, 8, "2)", 15}, {12, 8, "Na parte logica responda V OU F.", 7},
      {9, 9, "3)", 15}, {12, 9, "A parte logica possui 10 questoes , divididas em a,b,c.", 7},
      {9, 10, "4)", 15}, {12, 10, "A parte de raciocinio possui 7 questoes,algumas com mais", 7},
      {12, 11, "de um item.", 7},
      {9, 12, "5)", 15}, {12, 12, "A parte de memoria possui apenas 1 questao com 7 itens.", 7},
      {9, 13, "6)", 15}, {12, 13, "A parte de comhecimentos gerais possui 10 questoes.", 7},
      {9, 14, "7)", 15}, {12, 14, "No final dos testes o programa informa seus pontos e", 7},
      {12, 15, "sua colocacao no ranking.", 7},
  });
  // Row 11 carries on item 4 from the row above, so no number stands before its text, which starts
  // at column 12.
  EXPECT_EQ(page->Text(1, 11, 11), std::string(11, ' '));
  ExpectEmptyRows(*page, {1, 4, 5, 6, 16});
  EXPECT_EQ(page->CursorRow(), 16);
}

// Choice 4 draws the opening screen afresh, and its prompt reads a new choice.
TEST(HelpMenu, ChoiceFourGoesBackToAFreshOpeningScreen) {
  DataDirectory dir;
  // Goes round twice, so that a return to the opening screen is seen to work more than once:
  // opening, menu, opening, menu, opening, closing, which makes the six waits.
  auto run = RunWholeProgram("1\n4\n1\n4\n3\nbye\n", dir);
  ASSERT_EQ(run.screen->Waits(), 6u);
  // Waits 2 and 4 are the opening screens reached from the menu; wait 0 is the one from the start
  // of the program.
  for (std::size_t wait : {2u, 4u}) {
    auto opening = run.screen->ScreenAtWait(wait);
    EXPECT_EQ(opening->Text(13, 2, 8), "MERVALOZ");
    // The 4 was typed on row 17 of the menu, so it would still stand here if the screen had not
    // been cleared.
    EXPECT_EQ(opening->TrimmedRow(17), "") << "the menu is gone";
    EXPECT_EQ(opening->CursorRow(), 22);
    EXPECT_EQ(opening->CursorColumn(), 25);
  }
  EXPECT_EQ(run.screen->ScreenAtWait(3)->Text(34, 3, 14), "MENU PRINCIPAL");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(HelpMenu, ChoicesOutsideOneToFourLeave) {
  // Each choice gets its own data directory and its own run, so the file checks below speak for
  // that choice alone.
  for (const char* choice : {"0", "5", "-1"}) {
    DataDirectory dir;
    auto run = RunWholeProgram(std::string("1\n") + choice + "\nbye\n", dir);
    EXPECT_EQ(run.exitStatus, 0) << choice;
    // Checked before the closing screen is fetched, since wait 2 must exist. A failure here ends
    // the whole test, and the choices after it are not tried.
    ASSERT_EQ(run.screen->Waits(), 3u) << choice;
    EXPECT_EQ(run.screen->ScreenAtWait(2)->Text(35, 19, 7), "WARNING") << choice;
    // Leaving from the menu records nothing: both data files must be just as they were at the
    // start.
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
    EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
  }
}

TEST(HelpMenu, EnterAloneIsNoChoiceAndPagesNeedMoreThanEnter) {
  DataDirectory dir;
  // Enter at the menu is passed over; Enter alone at the page's pause takes
  // one more line before the menu returns.
  auto run = RunWholeProgram("1\n\n2\n\nanything\n0\nbye\n", dir);
  // One wait for each line: opening, menu, menu again after Enter, page, page again after Enter,
  // menu, closing.
  ASSERT_EQ(run.screen->Waits(), 7u);
  EXPECT_EQ(run.screen->ScreenAtWait(2)->Text(34, 3, 14), "MENU PRINCIPAL") << "still on the menu";
  EXPECT_EQ(run.screen->ScreenAtWait(3)->Text(37, 1, 9), "PONTUACAO");
  EXPECT_EQ(run.screen->ScreenAtWait(4)->Text(37, 1, 9), "PONTUACAO") << "still on the page";
  EXPECT_EQ(run.screen->ScreenAtWait(5)->Text(34, 3, 14), "MENU PRINCIPAL");
}

TEST(HelpMenu, ChoiceIsTheLow16BitsOfTheNumber) {
  DataDirectory dir;
  // 65537 is 65536 + 1, so its low 16 bits are 1 and the opening screen takes it as the choice for
  // help. The 0 then leaves the menu.
  auto run = RunWholeProgram("65537\n0\nbye\n", dir);  // 65537 is 1
  ASSERT_EQ(run.screen->Waits(), 3u);
  EXPECT_EQ(run.screen->ScreenAtWait(1)->Text(34, 3, 14), "MENU PRINCIPAL");
}

}  // namespace
}  // namespace mvz::testing
