// Whole test runs through the program: the road of a run, what it leaves in
// the two files, and the screens between the stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "answer_scripts.hpp"
#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

TEST(TestRun, AnswerKeyGivesFullMarksAndBothFilesExactly) {
  DataDirectory dir;
  const Lines road = RoadOf(Answers{});
  EXPECT_EQ(road.size(), 64u);
  auto run = RunWholeProgram(Typed(road), dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.screen->Waits(), road.size()) << "every line of the road is read once";
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), " 1 114\r\n 2 -1\r\n");
  EXPECT_FALSE(run.printerCreated);
}

TEST(TestRun, AllWrongStillGoesThroughEveryStep) {
  DataDirectory dir;
  Answers answers = AllWrong();
  answers.name = "X";
  auto run = RunWholeProgram(Typed(RoadOf(answers)), dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n0 X 0/0/0/0\r\n-1       \r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), " 1 0\r\n 2 -1\r\n");
}

// After the name, an empty line comes before the ranking is read: a failure
// there shows its message two rows below the name.
TEST(TestRun, RankPositionIsReadAfterAnEmptyLine) {
  DataDirectory dir;
  dir.Write("MVZ.SAI", " 1 x\r\n");
  Lines road = RoadOf(Answers{});
  road.resize(road.size() - 4);  // up to the name
  auto run = RunWholeProgram(Typed(road), dir);
  EXPECT_EQ(run.exitStatus, 106);
  auto screen = run.screen->FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(13), "");
  EXPECT_EQ(screen->Text(1, 14, 18), "Runtime error 106 ") << screen->Dump();
}

// The count of candidates is read where the sheet needs it, below the total
// block: a ranking damaged past the candidate's rank ends the run there, with
// rows 1 to 19 of the sheet on the screen, before the print question.
TEST(TestRun, DamagedRankingEndsTheRunWithTheSheetUpToTheTotalBlock) {
  DataDirectory dir;
  // 114 ranks before 90, on the first line; the count meets the damage.
  const std::string ranking = " 1 90\r\n 2 zz\r\n 3 -1\r\n";
  dir.Write("MVZ.SAI", ranking);
  const Lines road = RoadOf(Answers{});
  auto run = RunWholeProgram(Typed(road), dir);
  EXPECT_EQ(run.exitStatus, 106);
  EXPECT_EQ(run.screen->Waits(), road.size() - 4) << "no wait at the print question";
  auto screen = run.screen->FinalScreen();
  ExpectTexts(*screen, {{8, 2, "Nome  do  Candidato : ", 15}, {30, 2, "ANA SOUZA", 14},
                        {29, 17, "Soma  Total        ", 11}, {50, 17, "114", 2},
                        {29, 19, "Porcentagem        : 100%", 15}});
  EXPECT_EQ(screen->Text(1, 20, 18), "Runtime error 106 ") << screen->Dump();
  EXPECT_NE(run.diagnostics.find("MVZ.SAI line 2"), std::string::npos) << run.diagnostics;
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n") << "no end marker";
  EXPECT_EQ(dir.Read("MVZ.SAI"), ranking);
}

// A whole run that asks for the report, with `atPrintQuestion` done to the
// files while the program waits for the answer.
ProgramRun RunThatPrints(const DataDirectory& dir, const std::function<void()>& atPrintQuestion) {
  Answers answers;
  answers.print = "S";
  const Lines road = RoadOf(answers);
  const std::size_t printQuestion = road.size() - 4;
  return RunWholeProgram(Typed(road), dir, {}, [&](std::size_t wait) {
    if (wait == printQuestion) atPrintQuestion();
  });
}

// The report counts the candidates afresh just before its rank line: a
// ranking removed or damaged at the print question ends the run there, the
// report printed up to the total block and no end marker in the register.
TEST(TestRun, RankingLostAtThePrintQuestionStopsTheReportAfterTheTotalBlock) {
  const struct {
    const char* what;
    std::function<void(const DataDirectory&)> lose;
    int status;
  } cases[] = {
      {"removed", [](const DataDirectory& d) { d.Remove("MVZ.SAI"); }, 2},
      {"damaged", [](const DataDirectory& d) { d.Write("MVZ.SAI", " 1 -x\r\n"); }, 106},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    auto run = RunThatPrints(dir, [&] { c.lose(dir); });
    EXPECT_EQ(run.exitStatus, c.status);
    const std::string paper = run.printed;
    EXPECT_EQ(std::count(paper.begin(), paper.end(), '\n'), 20) << paper;
    EXPECT_TRUE(paper.starts_with("\r\n\r\n       Nome  do  Candidato : ANA SOUZA\r\n")) << paper;
    EXPECT_TRUE(paper.ends_with("                            Total Possivel     : 114\r\n"
                                "                            Porcentagem        : 100%\r\n"))
        << paper;
    EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n") << "no end marker";
  }
}

// A ranking another candidate's run replaced between the sheet and the
// report: the paper shows the new count, the sheet showed the old one.
TEST(TestRun, RankingReplacedMeanwhilePutsTheNewCountOnPaper) {
  DataDirectory dir;
  auto run = RunThatPrints(dir, [&] {
    dir.Write("MVZ.SAI.other", " 1 80\r\n 2 62\r\n 3 40\r\n 4 -1\r\n 5 -1\r\n 6 -1\r\n");
    std::filesystem::rename(dir.Path() / "MVZ.SAI.other", dir.Path() / "MVZ.SAI");
  });
  EXPECT_EQ(run.exitStatus, 0);
  auto sheet = run.screen->ScreenAtWait(RoadOf(Answers{}).size() - 4);
  EXPECT_EQ(sheet->TrimmedRow(21), "                            Total Candidatos   : 1");
  EXPECT_NE(run.printed.find("                            Total Candidatos   : 4     \r\n"), std::string::npos)
      << run.printed;
}

// The screens after the fourth section, in their order.
TEST(TestRun, StagesAfterTheSectionsComeInOrder) {
  DataDirectory dir;
  const Lines road = RoadOf(Answers{});
  auto run = RunWholeProgram(Typed(road), dir);
  ASSERT_EQ(run.screen->Waits(), road.size());
  const std::size_t name = road.size() - 5;

  auto namePrompt = run.screen->ScreenAtWait(name);
  ExpectTexts(*namePrompt, {{16, 12, "Qual o Seu Nome (22 Carac.) : ", 15}});
  ExpectEmptyRows(*namePrompt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15});
  EXPECT_EQ(namePrompt->CursorColumn(), 46);

  auto sheet = run.screen->ScreenAtWait(name + 1);
  ExpectTexts(*sheet, {{8, 2, "Nome  do  Candidato : ", 15}, {30, 2, "ANA SOUZA", 14},
                       {29, 17, "Soma  Total        ", 11}, {50, 17, "114", 2},
                       {50, 20, "1", 2}, {1, 24, "Deseja Imprimir (S/N) : ", 7}});

  auto verdict = run.screen->ScreenAtWait(name + 2);
  ExpectTexts(*verdict, {{10, 12, "SEU Q.I. E O MAXIMO , VOCE E LITERALMENTE UM GENIO.", 11}});

  auto blank = run.screen->ScreenAtWait(name + 3);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(blank->TrimmedRow(row), "") << row;
  EXPECT_EQ(blank->CursorRow(), 1);
  EXPECT_EQ(blank->CursorColumn(), 1);

  auto closing = run.screen->ScreenAtWait(name + 4);
  EXPECT_EQ(closing->Text(35, 19, 7), "WARNING");
}

// However a name's characters are typed (an accent after its letter, wide
// characters, a Tab between the words), the register gets every one of them
// and the sheet shows them, each in its cells.
TEST(TestRun, EveryTypedCharacterOfTheNameIsKept) {
  const struct {
    const char* what;
    std::string typed;
    std::string stored;
    int lastColumn;  // where the name's last character begins on the sheet
    int pastEnd;     // the first column after it
  } cases[] = {
      {"a decomposed accent", "JOSE\xcc\x81 SILVA", "JOS\xc3\x89 SILVA", 39, 40},
      {"wide characters", "\xe7\x8e\x8b \xe5\xb0\x8f\xe6\x98\x8e", "\xe7\x8e\x8b \xe5\xb0\x8f\xe6\x98\x8e", 35, 37},
      {"a tab", "ANA\tSOUZA", "ANA SOUZA", 38, 39},
      {"22 wide characters and more", std::string(), std::string(), 72, 74},
  };
  for (auto c : cases) {
    if (c.typed.empty()) {
      for (int i = 0; i < 25; ++i) c.typed += "\xe4\xb8\xad";
      c.stored = c.typed.substr(0, 22 * 3);
    }
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    Answers answers;
    answers.name = c.typed;
    const Lines road = RoadOf(answers);
    auto run = RunWholeProgram(Typed(road), dir);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 " + c.stored + " 48/39/7/20\r\n-1       \r\n");
    auto sheet = run.screen->ScreenAtWait(road.size() - 4);
    EXPECT_EQ(sheet->TrimmedRow(2), "       Nome  do  Candidato : " + c.stored);
    EXPECT_EQ(sheet->Colour(c.lastColumn, 2), 14);
    EXPECT_EQ(sheet->Text(c.pastEnd, 2, 1), " ");
  }
}

// Later runs rank among the earlier ones: a tie ranks after earlier equal
// totals, and the count includes the current candidate.
TEST(TestRun, LaterRunsRankAmongTheEarlierOnes) {
  DataDirectory dir;
  auto key = Answers{};
  Answers weaker = AllWrong();
  weaker.logic = LogicKey;  // 48 points
  weaker.name = "BETO";
  const struct {
    Answers answers;
    const char* position;
    const char* count;
  } runs[] = {{key, "1", "1"}, {weaker, "2", "2"}, {key, "2", "3"}, {weaker, "4", "4"}};
  for (const auto& r : runs) {
    const Lines road = RoadOf(r.answers);
    auto run = RunWholeProgram(Typed(road), dir);
    ASSERT_EQ(run.exitStatus, 0);
    auto sheet = run.screen->ScreenAtWait(road.size() - 4);
    EXPECT_EQ(sheet->TrimmedRow(20), std::string(28, ' ') + "Posicao no Ranking : " + r.position);
    EXPECT_EQ(sheet->TrimmedRow(21), std::string(28, ' ') + "Total Candidatos   : " + r.count);
  }
  EXPECT_EQ(dir.Read("MVZ.DAD"),
            "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n48 BETO 48/0/0/0\r\n-1       \r\n"
            "114 ANA SOUZA 48/39/7/20\r\n-1       \r\n48 BETO 48/0/0/0\r\n-1       \r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), " 1 114\r\n 2 114\r\n 3 48\r\n 4 48\r\n 5 -1\r\n 6 -1\r\n 7 -1\r\n 8 -1\r\n");
}

// A printer out of paper ends the run inside the result screen: the candidate
// line stays without its end marker, the ranking is unchanged, and the next
// completed run takes that candidate in.
TEST(TestRun, PrinterOutOfPaperKeepsTheCandidateForTheNextRun) {
  DataDirectory dir;
  Answers printing;
  printing.print = "S";
  auto failed = RunWholeProgram(Typed(RoadOf(printing)), dir, "/dev/full");
  EXPECT_EQ(failed.exitStatus, 159);
  EXPECT_NE(failed.screen->Output().find("Runtime error 159 at "), std::string::npos);
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);

  Answers next = AllWrong();
  next.name = "CAIO";
  const Lines road = RoadOf(next);
  auto completed = RunWholeProgram(Typed(road), dir);
  EXPECT_EQ(completed.exitStatus, 0);
  auto sheet = completed.screen->ScreenAtWait(road.size() - 4);
  EXPECT_EQ(sheet->TrimmedRow(21), std::string(28, ' ') + "Total Candidatos   : 1")
      << "the interrupted candidate is not in the ranking this run reads";
  EXPECT_EQ(dir.Read("MVZ.SAI"), " 1 114\r\n 2 0\r\n 3 -1\r\n");
}

TEST(TestRun, PrintedSheetGoesToThePrinterWhole) {
  DataDirectory dir;
  Answers printing;
  printing.print = "SIM";
  auto run = RunWholeProgram(Typed(RoadOf(printing)), dir);
  EXPECT_EQ(run.exitStatus, 0);
  ASSERT_TRUE(run.printerCreated);
  std::size_t lines = 0;
  for (std::size_t at = run.printed.find("\r\n"); at != std::string::npos; at = run.printed.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 26u);
  EXPECT_TRUE(run.printed.ends_with("MENSAGEM : Seu Q.I. e o maximo, voce e literalmente um genio.\r\n"));
  EXPECT_EQ(run.printed.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace mvz::testing
