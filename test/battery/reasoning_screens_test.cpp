// The reasoning section as the terminal shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_run.hpp"

namespace mvz::battery {
namespace {

using testing::SectionRun;
using Lines = std::vector<std::string>;

constexpr int Magenta = 5, LightGrey = 7, LightCyan = 11, Yellow = 14, White = 15;

// One line leaves the title, so the title is wait 0, the five words are waits 1 to 5, and the
// number table is wait 6. The wait numbers in the tests below are counted from these two lists.
const Lines Title{"ok"};
const Lines Words{"VENDER", "TIJOLO", "AZUL", "LODO", "PINGUIM"};

// Puts the answer groups end to end in the order given. Since each line ends one wait, the length
// of the result is also the index of the wait it leads to: Title and Words together hold 6 lines
// and lead to wait 6.
Lines Join(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Unlike the other titles, this wait shows what is typed, in light cyan.
TEST(ReasoningScreens, TitleShowsWhatIsTyped) {
  // With no line entered, the section is still at the title when "pronto" is typed and Ctrl-C
  // breaks it off, so the final screen holds the title and the unfinished answer together.
  SectionRun run(ReasoningTest, {}, "pronto");
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(12), std::string(30, ' ') + "TESTE DE RACIOCINIO");
  EXPECT_EQ(screen->Colour(31, 12), LightCyan);
  EXPECT_EQ(screen->Text(1, 13, 6), "pronto");
  EXPECT_EQ(screen->Colour(1, 13), LightCyan);
}

// Every analogy is answered at column 52, in light cyan, one row below the last.
TEST(ReasoningScreens, AnalogiesAnsweredAtColumn52) {
  // The fifth word is typed but not entered: entering it would bring up the number table, and the
  // analogies would be gone from the final screen. The other four are entered so that all five
  // answers can be seen at once.
  SectionRun run(ReasoningTest, Join({Title, {"VENDER", "TIJOLO", "AZUL", "LODO"}}), "PINGUIM");
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(1), "1) Aqui voce tem testes que relacionam conceitos.Os dois primeiros se ligam");
  EXPECT_EQ(screen->TrimmedRow(5), "letra maiuscula. Veja no exemplo abaixo.");
  EXPECT_EQ(screen->Colour(1, 5), LightGrey);
  EXPECT_EQ(screen->TrimmedRow(8), "          JACARE   URSO POLAR   TIJOLO   VENDER    VERDE    AZUL");
  EXPECT_EQ(screen->TrimmedRow(10), "          CHARCO     SUBIR     PARAISO   GIRAFA   VIAGEM    PEIXE");
  EXPECT_EQ(screen->Colour(11, 8), Magenta);
  EXPECT_EQ(screen->Colour(10, 9), Magenta);
  EXPECT_EQ(screen->TrimmedRow(13), "                   MACHO     FEMEA      TOURO      VACA");
  EXPECT_EQ(screen->Colour(20, 13), Yellow);
  for (int row : {6, 7, 11, 12, 14, 15}) EXPECT_EQ(screen->TrimmedRow(row), "") << row;

  const struct {
    int row;
    std::string prompt;
    std::string answer;
  } items[] = {
      {16, "                 A)  VIR       IR       COMPRAR    ", "VENDER"},
      {17, "                 B) AREIA     VIDRO     ARGILA     ", "TIJOLO"},
      {18, "                 C) GRAMA     VERDE      CEU       ", "AZUL"},
      {19, "                 D) DESERTO   AREIA     PANTANO    ", "LODO"},
      {20, "                 E) CACHORRO   FOCA     GALINHA    ", "PINGUIM"},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.row);
    // The 51 columns are compared with their trailing blanks, since those blanks are what carry
    // the cursor to column 52. A trimmed row could not show this, because the answer follows on
    // the same row.
    EXPECT_EQ(screen->Text(1, item.row, 51), item.prompt);
    EXPECT_EQ(screen->Colour(18, item.row), White);
    EXPECT_EQ(screen->Text(52, item.row, static_cast<int>(item.answer.size())), item.answer);
    EXPECT_EQ(screen->Colour(52, item.row), LightCyan);
  }
}

TEST(ReasoningScreens, NumberTableWaitsUnderThe16) {
  SectionRun run(ReasoningTest, Join({Title, Words}));
  // Six lines have been taken, so the section is waiting for the first number of the pair with
  // nothing typed yet.
  auto screen = run.screen->ScreenAtWait(6);
  EXPECT_EQ(screen->TrimmedRow(1), " 2) Coloque os 2 numeros que faltam.Escreva o primeiro numero embaixo do 16");
  EXPECT_EQ(screen->TrimmedRow(2), " e depois aperte a barra de espaco , e digite o segundo numero abaixo do 22");
  EXPECT_EQ(screen->Colour(2, 1), LightGrey);
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(screen->TrimmedRow(row), "") << row;
  // The left-hand numbers line up on their last digit: 33 blanks put the 1 in column 34, and 32
  // blanks put the 10 in columns 33 and 34, like the 16 below it.
  EXPECT_EQ(screen->TrimmedRow(7), std::string(33, ' ') + "1      4");
  EXPECT_EQ(screen->TrimmedRow(8), std::string(33, ' ') + "5      9");
  EXPECT_EQ(screen->TrimmedRow(9), std::string(32, ' ') + "10      15");
  EXPECT_EQ(screen->Text(33, 10, 2), "16");
  EXPECT_EQ(screen->Text(41, 10, 2), "22");
  EXPECT_EQ(screen->Colour(33, 10), White);
  // The cursor waits straight below the 1 of 16, so the first digit typed lands under it.
  EXPECT_EQ(screen->CursorColumn(), 33);
  EXPECT_EQ(screen->CursorRow(), 11);
}

// Enter after the first number: it stays under the 16, and the second number
// is awaited on the next row.
TEST(ReasoningScreens, FirstGapTypedUnderThe16InLightCyan) {
  SectionRun run(ReasoningTest, Join({Title, Words, {"23"}}));
  // The seventh line gave only half of the pair, so wait 7 still belongs to the number table and
  // not to the series that follows.
  auto screen = run.screen->ScreenAtWait(7);
  EXPECT_EQ(screen->Text(33, 11, 2), "23");
  EXPECT_EQ(screen->Colour(33, 11), LightCyan);
  EXPECT_EQ(screen->CursorColumn(), 1);
  EXPECT_EQ(screen->CursorRow(), 12);
}

TEST(ReasoningScreens, SeriesAnsweredAtColumns54And58) {
  SectionRun run(ReasoningTest, Join({Title, Words, {"23 30", "65"}}));
  // Here the pair is on one line and costs one wait: 1 title, 5 words, 1 pair and the 65 make 8
  // lines. Wait 8 is then the second series, with the first one already answered above it.
  auto screen = run.screen->ScreenAtWait(8);
  EXPECT_EQ(screen->TrimmedRow(1), "         3) Complete a serie. Digite o numero desejado e presse ENTER");
  EXPECT_EQ(screen->Colour(10, 1), LightGrey);
  // ENTER fills columns 65 to 69, so its first and last letters are both probed.
  EXPECT_EQ(screen->Colour(65, 1), Yellow);
  EXPECT_EQ(screen->Colour(69, 1), Yellow);
  // Columns 14 to 53 are compared with their trailing blanks, which leaves 54 for the answer. In
  // the same way, the 46 columns from 12 below end at 57, and the cursor waits at 58.
  EXPECT_EQ(screen->Text(14, 8, 40), "          a) 5   5   10   15   25   40  ");
  EXPECT_EQ(screen->Colour(24, 8), White);
  EXPECT_EQ(screen->Text(54, 8, 2), "65");
  EXPECT_EQ(screen->Colour(54, 8), LightCyan);
  EXPECT_EQ(screen->Text(12, 12, 46), "          b) 2  10   12   16   17   18   19   ");
  EXPECT_EQ(screen->Colour(22, 12), White);
  EXPECT_EQ(screen->CursorColumn(), 58);
  EXPECT_EQ(screen->CursorRow(), 12);
}

// Each puzzle: its text in light grey ending in a yellow ENTER, and the answer
// prompt at the start of row 5.
TEST(ReasoningScreens, PuzzlesAskAtRow5) {
  // These are 9 lines, so the first puzzle is wait 9. The run below adds the answers to the first
  // two puzzles, which leads to waits 10 and 11. The script ends at the third puzzle, and one run
  // serves all three.
  const Lines before = Join({Title, Words, {"23 30", "65", "200"}});
  const struct {
    std::size_t wait;
    std::vector<std::string> text;
    int enterColumn;
  } puzzles[] = {
      {9,
       {"4) Em quanto tempo um trem de 1 quilometro de comprimento, atravessa um tunel",
        "   de 1 quilometro de comprimento correndo a 1 quilometro por hora ?",
        "   Digite apenas o numero e presse ENTER"},
       36},
      {10,
       {"5) Sem usar um lapis ou papel ,quanto vale a soma de todos os numeros naturais",
        "   de 1 a 200, inclusive eles proprios. Digite apenas o numero e presse ENTER"},
       73},
      {11,
       {"6) Um homem nasceu no dia 1 de abril de 45 a.C. e morreu em 1 de abril de 45",
        "   d.C.Qual sua idade quando morreu ? Digite apenas o numero e presse ENTER"},
       71},
  };
  SectionRun run(ReasoningTest, Join({before, {"2", "20100"}}));
  for (const auto& puzzle : puzzles) {
    SCOPED_TRACE(puzzle.text.front().substr(0, 2));
    auto screen = run.screen->ScreenAtWait(puzzle.wait);
    const int lastRow = static_cast<int>(puzzle.text.size());
    for (int row = 1; row <= lastRow; ++row) {
      const std::string& text = puzzle.text[static_cast<std::size_t>(row - 1)];
      EXPECT_EQ(screen->TrimmedRow(row), text);
      // The position found counts from 0 and screen columns count from 1: a line indented by three
      // blanks gives 3, and its first letter is in column 4.
      const int firstLetter = static_cast<int>(text.find_first_not_of(' ')) + 1;
      EXPECT_EQ(screen->Colour(firstLetter, row), LightGrey);
    }
    EXPECT_EQ(screen->Colour(puzzle.enterColumn, lastRow), Yellow);
    // One blank stands before ENTER, so two columns back is the last letter of "presse". The pair
    // of checks pins the colour change to the word itself.
    EXPECT_EQ(screen->Colour(puzzle.enterColumn - 2, lastRow), LightGrey);
    // The prompt keeps to row 5 whatever the length of the text: three lines leave row 4 empty,
    // two lines leave rows 3 and 4.
    for (int row = lastRow + 1; row < 5; ++row) EXPECT_EQ(screen->TrimmedRow(row), "");
    EXPECT_EQ(screen->TrimmedRow(5), "Resposta :");
    EXPECT_EQ(screen->Colour(1, 5), White);
    // "Resposta :" is 10 characters long, so a cursor at 12 shows the blank after the colon, which
    // the trimmed row cannot.
    EXPECT_EQ(screen->CursorColumn(), 12);
    EXPECT_EQ(screen->CursorRow(), 5);
  }
}

TEST(ReasoningScreens, LastSeriesAnsweredAtColumn53) {
  SectionRun run(ReasoningTest, Join({Title, Words, {"23 30", "65", "200", "2", "20100", "89", "13"}}));
  // Without this, a run cut short would leave an earlier screen as the final one, and the checks
  // below would fail for a misleading reason.
  ASSERT_FALSE(run.inputRanOut);
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(1), "         7) Complete a serie. Digite o numero desejado e presse ENTER");
  EXPECT_EQ(screen->Colour(10, 1), LightGrey);
  EXPECT_EQ(screen->Colour(65, 1), Yellow);
  // The 27 columns from 26 end at 52, next to the answer. Unlike the earlier series, this one has
  // no letter in front, as the check of the first 25 columns shows.
  EXPECT_EQ(screen->Text(26, 12, 27), "0   1   1   2   3   5   8  ");
  EXPECT_EQ(screen->Colour(26, 12), White);
  EXPECT_EQ(screen->Text(53, 12, 2), "13");
  EXPECT_EQ(screen->Colour(53, 12), LightCyan);
  EXPECT_EQ(screen->Text(1, 12, 25), std::string(25, ' '));
}

}  // namespace
}  // namespace mvz::battery
