#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mvz/results/result_screen.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/printer.hpp"
#include "results_fixture.hpp"
#include "scripted_console.hpp"

namespace mvz::results {
namespace {

using mvz::testing::ScriptedConsole;
using mvz::testing::Typed;

// The sheet of the fixture's candidate as the terminal shows it, rows 1 to 24
// (trailing blanks cannot be seen, so they are left out).
constexpr std::array<const char*, 24> SheetRows{
    "",
    "       Nome  do  Candidato : MARIA DA SILVA",
    "",
    "",
    "                            Parte Logica       : 30",
    "                            Total possivel     : 48",
    "                            Porcentagem        : 63%",
    "                            Parte Raciocinio   : 9",
    "                            Total Possivel     : 39",
    "                            Porcentagem        : 23%",
    "                            Parte Memoria      : 4",
    "                            Total possivel     : 7",
    "                            Porcentagem        : 57%",
    "                            Parte Conhecimento : 14",
    "                            Total Possivel     : 20",
    "                            Porcentagem        : 70%",
    "                            Soma  Total        : 57",
    "                            Total Possivel     : 114",
    "                            Porcentagem        : 50%",
    "                            Posicao no Ranking : 3",
    "                            Total Candidatos   : 4",
    "                            Porcentagem        : XXX",
    "",
    "Deseja Imprimir (S/N) :",
};

class ResultScreen : public ResultsFixture {
 protected:
  // Runs the result screen on `typed`, the count being 4, and checks that it
  // took every line.
  std::unique_ptr<ScriptedConsole> Run(const std::vector<std::string>& typed) {
    auto run = std::make_unique<ScriptedConsole>(Typed(typed));
    terminal::Printer printer(PrinterPath());
    ShowResults(state, run->Console(), printer, Counts({4}));
    EXPECT_THROW(run->Console().ReadLetterLine(), RunError) << "a typed line was left over";
    return run;
  }
};

TEST_F(ResultScreen, SheetRowsAndTheQuestion) {
  const auto run = Run({"N", "ok"});
  const auto sheet = run->ScreenAtWait(0);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(sheet->TrimmedRow(row), SheetRows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(sheet->TrimmedRow(25), "");
  EXPECT_EQ(sheet->CursorColumn(), 25);
  EXPECT_EQ(sheet->CursorRow(), 24);
  // The Enter of the answer went from row 24 to row 25: the sheet never scrolled.
  EXPECT_EQ(run->Console().View().ScrollCount(), 0U);
}

struct CellColour {
  int column;
  int row;
  int colour;
};

TEST_F(ResultScreen, SheetColours) {
  const auto run = Run({"N", "ok"});
  const auto sheet = run->ScreenAtWait(0);
  std::vector<CellColour> cells{
      {8, 2, 15}, {28, 2, 15}, {30, 2, 14}, {43, 2, 14},  // label white, name yellow
      {29, 20, 5}, {48, 20, 7}, {50, 20, 2},              // rank line
      {29, 21, 15}, {48, 21, 15}, {50, 21, 15},           // count line
      {29, 22, 15}, {48, 22, 15}, {50, 22, 15},           // fixed line
      {1, 24, 7}, {23, 24, 7},                            // the question
  };
  // Each block: label in its colour, ": " light grey, score green; then the
  // maximum and percentage lines, light grey for sections, white for the total.
  const CellColour blocks[] = {{5, 12, 7}, {8, 11, 7}, {11, 14, 7}, {14, 2, 7}, {17, 11, 15}};
  for (const auto& [row, label, detail] : blocks) {
    cells.push_back({29, row, label});
    cells.push_back({48, row, 7});
    cells.push_back({50, row, 2});
    for (int line = row + 1; line <= row + 2; ++line) {
      cells.push_back({29, line, detail});
      cells.push_back({48, line, detail});
      cells.push_back({50, line, detail});
    }
  }
  for (const auto& cell : cells) {
    EXPECT_EQ(sheet->Colour(cell.column, cell.row), cell.colour)
        << "column " << cell.column << ", row " << cell.row;
    EXPECT_TRUE(sheet->BlackBackground(cell.column, cell.row));
  }
}

TEST_F(ResultScreen, LongestNameEndsInColumn51) {
  state.CandidateName = "ABCDEFGHIJKLMNOPQRSTUV";
  const auto sheet = Run({"N", "ok"})->ScreenAtWait(0);
  EXPECT_EQ(sheet->TrimmedRow(2), "       Nome  do  Candidato : ABCDEFGHIJKLMNOPQRSTUV");
  EXPECT_EQ(sheet->Colour(51, 2), 14);
  EXPECT_EQ(sheet->TrimmedRow(3), "");
}

struct VerdictCase {
  std::int16_t total;
  std::string row12;
  std::string row13;
};

TEST_F(ResultScreen, VerdictScreenForTheTotal) {
  const std::string grade1 = "SEU Q.I. E MUITO BAIXO, UMA MINHOCA E MAIS INTELIGENTE QUE VOCE.";
  const std::string burro = "                                SEU BURRO !!!!";
  const VerdictCase cases[] = {
      {0, grade1, burro},
      {49, grade1, burro},
      {50, "SEU Q.I. E BAIXO , UMA PORTA E MAIS INTELIGENTE QUE VOCE.", ""},
      {74, "SEU Q.I. E DE REGULAR PARA BOM, MAS MUITO LIMITADO.", ""},
      // The longest verdict: 65 characters, ending in column 74.
      {99, "SEU Q.I. E OTIMO, VOCE PODE ASPIRAR GRANDES CARGOS PROFISSIONAIS.", ""},
      {114, "SEU Q.I. E O MAXIMO , VOCE E LITERALMENTE UM GENIO.", ""},
  };
  for (const auto& c : cases) {
    state.totalScore = c.total;
    const auto run = Run({"N", "ok"});
    const auto verdict = run->ScreenAtWait(1);
    SCOPED_TRACE("total " + std::to_string(c.total));
    EXPECT_EQ(verdict->TrimmedRow(12), std::string(9, ' ') + c.row12);
    EXPECT_EQ(verdict->Colour(10, 12), 11);
    EXPECT_EQ(verdict->TrimmedRow(13), c.row13);
    const bool twoLines = !c.row13.empty();
    if (twoLines) {
      EXPECT_EQ(verdict->Colour(33, 13), 11);
    }
    for (int row : {1, 11, 14, 24}) EXPECT_EQ(verdict->TrimmedRow(row), "") << "row " << row;
    EXPECT_EQ(verdict->CursorColumn(), 1);
    EXPECT_EQ(verdict->CursorRow(), twoLines ? 14 : 13);
    EXPECT_EQ(run->Console().View().CurrentColour(), Colour::LightCyan);
  }
}

struct AnswerCase {
  std::vector<std::string> typed;  // the answer lines, before the verdict's line
  char answer;
  bool prints;
};

TEST_F(ResultScreen, OnlyACapitalSPrints) {
  const AnswerCase cases[] = {
      {{"S"}, 'S', true},    {{"SIM"}, 'S', true}, {{"s"}, 's', false},
      {{"sim"}, 's', false}, {{"N"}, 'N', false},
      // An empty answer is the carriage return, and takes one more line.
      {{"", "S"}, '\r', false},
  };
  for (const auto& c : cases) {
    directory.Remove("LPT1");
    std::vector<std::string> typed = c.typed;
    typed.push_back("ok");
    Run(typed);
    SCOPED_TRACE("answer \"" + c.typed.front() + "\"");
    EXPECT_EQ(Printed(), c.prints);
  }
}

// The count is loaded once the sheet's rows 1 to 19 are drawn and before
// row 20; the sheet then shows it, and the answer S prints it again, loaded
// afresh.
TEST_F(ResultScreen, CountIsLoadedBelowTheTotalBlock) {
  ScriptedConsole run(Typed({"S", "ok"}));
  terminal::Printer printer(PrinterPath());
  std::unique_ptr<mvz::testing::VtScreen> atLoad;
  const CandidateCounter count = Counts({4});
  ShowResults(state, run.Console(), printer, [&] {
    if (!atLoad) atLoad = run.FinalScreen();
    return count();
  });
  ASSERT_NE(atLoad, nullptr);
  for (int row = 1; row <= 19; ++row) {
    EXPECT_EQ(atLoad->TrimmedRow(row), SheetRows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(atLoad->TrimmedRow(row), "") << "row " << row;
  EXPECT_EQ(run.ScreenAtWait(0)->TrimmedRow(21), SheetRows[20]);
  EXPECT_EQ(loads, 2U) << "once for the screen, once more for the paper";
}

// A ranking that cannot be read ends the run inside the load, with rows 1
// to 19 of the sheet on the screen, before the print question.
TEST_F(ResultScreen, RankingThatFailsToLoadEndsTheRunBelowTheTotalBlock) {
  for (const ErrorCode code : {ErrorCode::InvalidNumericFormat, ErrorCode::FileNotFound}) {
    SCOPED_TRACE(static_cast<int>(code));
    loads = 0;
    ScriptedConsole run(Typed({"S", "ok"}));
    terminal::Printer printer(PrinterPath());
    try {
      ShowResults(state, run.Console(), printer, Counts({0}, code));
      FAIL() << "the result screen went on without a count";
    } catch (const RunError& error) {
      EXPECT_EQ(error.Code(), code);
    }
    run.Console().Flush();
    const auto screen = run.FinalScreen();
    EXPECT_EQ(screen->TrimmedRow(19), SheetRows[18]);
    EXPECT_EQ(screen->TrimmedRow(20), "");
    EXPECT_EQ(run.Waits(), 0U);
    EXPECT_FALSE(Printed());
  }
}

}  // namespace
}  // namespace mvz::results
