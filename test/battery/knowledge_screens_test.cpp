// The knowledge section as the terminal shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_run.hpp"

namespace mvz::battery {
namespace {

using testing::SectionRun;

// Plain ints, to compare with the number the screen gives for a cell's colour; columns and rows
// count from 1.
constexpr int Green = 2, LightGrey = 7, LightBlue = 9, Yellow = 14, White = 15;

// The first line ends the title's wait, so the entry at index n answers question n: index 7, an A,
// goes to question 7 and the closing C to question 10.
const std::vector<std::string> KeyWithTitle{"ok", "A", "B", "C", "B", "B", "A", "A", "A", "A", "C"};

TEST(KnowledgeScreens, TitleInGreenAtColumn29OfRow12) {
  SectionRun run(KnowledgeTest);
  auto screen = run.screen->ScreenAtWait(0);
  EXPECT_EQ(screen->TrimmedRow(12), std::string(28, ' ') + "TESTE DE CONHECIMENTOS");
  EXPECT_EQ(screen->Colour(29, 12), Green);
}

// Wait 0 is the title's, so one line is enough to reach wait 1, where question 1 stands
// unanswered. The colour changes at the blank in column 32: 31 is the last letter before it, and
// 33 to 42 hold the capitalised word with its full stop.
TEST(KnowledgeScreens, QuestionOneBelowTheInstruction) {
  SectionRun run(KnowledgeTest, {"ok"});
  auto screen = run.screen->ScreenAtWait(1);
  EXPECT_EQ(screen->TrimmedRow(1), "Ao selecionar a letra coloque-a MAIUSCULA.");
  EXPECT_EQ(screen->Colour(1, 1), Yellow);
  EXPECT_EQ(screen->Colour(31, 1), Yellow);
  EXPECT_EQ(screen->Colour(33, 1), LightBlue);
  EXPECT_EQ(screen->Colour(42, 1), LightBlue);
}

// Stem in green, options and prompt in white, at the rows each question's
// spacing gives; question 7's stem is wider than the screen and wraps.
TEST(KnowledgeScreens, QuestionLayouts) {
  // What one question should look like while its answer is awaited. The wait number is also the
  // question number, because the title takes wait 0.
  struct Layout {
    std::size_t wait;
    int stemRow;
    std::vector<std::string> stemRows;
    int optionRow;
    std::vector<std::string> options;
    int promptRow;
  };
  const Layout layouts[] = {
      {1, 5, {"                     1) A que pais pertence a Groelandia ?"}, 10,
       {"                              a) Dinamarca", "                              b) Canada   ",
        "                              c) Suecia,Noruega,Dinamarca"},
       15},
      {2, 4, {"              2) Nome do maior reptil voador que ja habitou a Terra."}, 8,
       {"                               a) Pterodactilo ", "                               b) Pterossauro",
        "                               c) Estegossauro"},
       13},
      {5, 4, {"                      5) Qual o maior roedor do mundo ?"}, 9,
       {"                                 a) Anta", "                                 b) Capivara",
        "                                 c) Ratazana"},
       14},
      {7, 4,
       {"7) Em qual das seguintes frutas se encontra a papaina, que serve para curar feri", "das"}, 9,
       {"                                a) Mamao", "                                b) Melancia",
        "                                c) Laranja"},
       14},
      {8, 4, {"           8) Quem desenvolveu a vacina oral para a poliomielite ?"}, 8,
       {"                             a) Albert Sabin", "                             b) Jonas Salk",
        "                             c) Alexander Fleming"},
       13},
  };
  // One run serves all the layouts, since the screen at each wait can be asked for afterwards. The
  // assertion stops the test first if the lines did not last to the end of the section.
  SectionRun run(KnowledgeTest, KeyWithTitle);
  ASSERT_FALSE(run.inputRanOut);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE("question " + std::to_string(layout.wait));
    auto screen = run.screen->ScreenAtWait(layout.wait);
    // The last row the stem takes. For question 7 it is 4 - 1 + 2 = 5, so rows 6 to 8 must be
    // empty before the options at row 9.
    const std::size_t rows = static_cast<std::size_t>(layout.stemRow) - 1 + layout.stemRows.size();
    // Question 1 starts a row lower than the others listed, so rows 2 to 4 are checked there and
    // the instruction on row 1 is left out.
    for (int row = layout.stemRow - 3; row < layout.stemRow; ++row) {
      EXPECT_EQ(screen->TrimmedRow(row), "") << row;
    }
    for (std::size_t i = 0; i < layout.stemRows.size(); ++i) {
      const int row = layout.stemRow + static_cast<int>(i);
      const std::string& text = layout.stemRows[i];
      EXPECT_EQ(screen->Text(1, row, static_cast<int>(text.size())), text);
      // The comparison above covers only the stem's own length; equal trimmed lengths show that
      // nothing follows it on the row.
      EXPECT_EQ(screen->TrimmedRow(row).size(), text.size());
      EXPECT_EQ(screen->Colour(static_cast<int>(text.find_first_not_of(' ')) + 1, row), Green);
    }
    for (int row = static_cast<int>(rows) + 1; row < layout.optionRow; ++row) {
      EXPECT_EQ(screen->TrimmedRow(row), "") << row;
    }
    // Some options end in blanks, as Canada does, so each is compared over its full length; a
    // trimmed row would lose them.
    for (std::size_t i = 0; i < 3; ++i) {
      const int row = layout.optionRow + static_cast<int>(i);
      const std::string& text = layout.options[i];
      EXPECT_EQ(screen->Text(1, row, static_cast<int>(text.size())), text);
      EXPECT_EQ(screen->Colour(static_cast<int>(text.find_first_not_of(' ')) + 1, row), White);
    }
    EXPECT_EQ(screen->TrimmedRow(layout.optionRow + 3), "");
    EXPECT_EQ(screen->TrimmedRow(layout.optionRow + 4), "");
    EXPECT_EQ(screen->TrimmedRow(layout.promptRow), "Digite a letra :");
    EXPECT_EQ(screen->Colour(1, layout.promptRow), White);
    // The prompt's visible text ends at column 16, so a cursor at 18 shows the blank after the
    // colon, which trimming hides.
    EXPECT_EQ(screen->CursorColumn(), 18);
    EXPECT_EQ(screen->CursorRow(), layout.promptRow);
  }
}

// The last answer stays on the screen, in light grey behind the prompt.
TEST(KnowledgeScreens, AnswerShowsInLightGrey) {
  SectionRun run(KnowledgeTest, KeyWithTitle);
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(13), "Digite a letra : C");
  EXPECT_EQ(screen->Colour(18, 13), LightGrey);
  // Reading the answer moves on without writing anything below it.
  EXPECT_EQ(screen->TrimmedRow(14), "");
}

}  // namespace
}  // namespace mvz::battery
