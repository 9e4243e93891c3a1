/*
 * Compares the paper a report leaves, byte for byte, with expected sheets; a file in the fixture's
 * folder stands for the printer in most tests. Each test takes the fixture's candidate or changes
 * it, hands ShowResults or PrintReport a scripted console, a printer and a counter of candidates,
 * and then reads the file back through Paper(). The failing runs expect a RunError from the
 * printer or from the counter. Where the counter matters, the paper is compared with the first
 * lines of the expected report, which shows at what point the count was asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mvz/results/result_screen.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/printer.hpp"
#include "results/printed_report.hpp"
#include "results_fixture.hpp"
#include "scripted_console.hpp"

namespace mvz::results {
namespace {

using mvz::testing::ScriptedConsole;
using mvz::testing::Typed;

// The fixture's candidate on paper: 26 lines, each ended by CR LF.
constexpr std::string_view Band2Report =
    "\r\n"
    "\r\n"
    "       Nome  do  Candidato : MARIA DA SILVA\r\n"
    "\r\n"
    "\r\n"
    "                            Parte Logica       : 30\r\n"
    "                            Total possivel     : 48\r\n"
    "                            Porcentagem        : 63%\r\n"
    "                            Parte Raciocinio   : 9\r\n"
    "                            Total Possivel     : 39\r\n"
    "                            Porcentagem        : 23%\r\n"
    "                            Parte Memoria      : 4\r\n"
    "                            Total possivel     : 7\r\n"
    "                            Porcentagem        : 57%\r\n"
    "                            Parte Conhecimento : 14\r\n"
    "                            Total Possivel     : 20\r\n"
    "                            Porcentagem        : 70%\r\n"
    "                            Soma  Total        : 57\r\n"
    "                            Total Possivel     : 114\r\n"
    "                            Porcentagem        : 50%\r\n"
    "                            Posicao no Ranking : 3\r\n"
    "                            Total Candidatos   : 4     \r\n"
    "                            Porcentagem        : XXX \r\n"
    "\r\n"
    "\r\n"
    "MENSAGEM : Seu Q.I. e baixo , uma porta e mais inteligente que voce.\r\n";

// Scores 6, 3, 1 and 2: total 12, band 1, last of four.
constexpr std::string_view Band1Report =
    "\r\n"
    "\r\n"
    "       Nome  do  Candidato : JOAO\r\n"
    "\r\n"
    "\r\n"
    "                            Parte Logica       : 6\r\n"
    "                            Total possivel     : 48\r\n"
    "                            Porcentagem        : 13%\r\n"
    "                            Parte Raciocinio   : 3\r\n"
    "                            Total Possivel     : 39\r\n"
    "                            Porcentagem        : 8%\r\n"
    "                            Parte Memoria      : 1\r\n"
    "                            Total possivel     : 7\r\n"
    "                            Porcentagem        : 14%\r\n"
    "                            Parte Conhecimento : 2\r\n"
    "                            Total Possivel     : 20\r\n"
    "                            Porcentagem        : 10%\r\n"
    "                            Soma  Total        : 12\r\n"
    "                            Total Possivel     : 114\r\n"
    "                            Porcentagem        : 11%\r\n"
    "                            Posicao no Ranking : 4\r\n"
    "                            Total Candidatos   : 4     \r\n"
    "                            Porcentagem        : XXX \r\n"
    "\r\n"
    "\r\n"
    "MENSAGEM : Seu Q.I. e muito baixo, uma minhoca e mais inteligente que voce.\r\n";

// The first `count` lines of a report, line ends included.
std::string_view FirstLines(std::string_view report, int count) {
  // `end` stands just past the last line end found, so each search starts on the next line; a
  // count of 0 gives an empty view. The report must hold at least `count` line ends, since find
  // would otherwise give npos. The result points into the report's own bytes, which must outlive
  // it.
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = report.find("\r\n", end) + 2;
  return report.substr(0, end);
}

using PrintedReport = ResultsFixture;

TEST_F(PrintedReport, AnsweringSPrintsTheSheetAndTheVerdict) {
  // "S" answers the print question, the first wait; "ok" is the line the verdict screen takes, the
  // second wait, hence ScreenAtWait(1) below.
  ScriptedConsole run(Typed({"S", "ok"}));
  terminal::Printer printer(PrinterPath());
  ShowResults(state, run.Console(), printer, Counts({4}));
  EXPECT_EQ(Paper(), Band2Report);
  // The verdict screen still follows the printing.
  EXPECT_EQ(run.ScreenAtWait(1)->Text(10, 12, 16), "SEU Q.I. E BAIXO");
}

TEST_F(PrintedReport, Band1PrintsOneVerdictLineOnABlankScreen) {
  // SetScores also works out the percentages and the total, so 6 of 48 becomes 12.5, printed as
  // 13%. Name and rank are not derived from the scores and have to be set by hand.
  SetScores(6, 3, 1, 2);
  state.CandidateName = "JOAO";
  state.rankPosition = 4;
  // Nothing is typed: the print question belongs to ShowResults, and PrintReport is called
  // directly.
  ScriptedConsole run("");
  terminal::Printer printer(PrinterPath());
  PrintReport(state, run.Console(), printer, Counts({4}));
  EXPECT_EQ(Paper(), Band1Report);
  // The count loaded for the paper is also kept in the state.
  EXPECT_EQ(state.candidateCount, 4);

  run.Console().Flush();
  const auto screen = run.FinalScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen->TrimmedRow(row), "") << "row " << row;
  EXPECT_EQ(run.Console().View().CurrentColour(), Colour::LightCyan);
}

TEST_F(PrintedReport, EmptyNamePrintsTheNameLabelAlone) {
  state.CandidateName.clear();
  ScriptedConsole run("");
  terminal::Printer printer(PrinterPath());
  PrintReport(state, run.Console(), printer, Counts({4}));
  // Held in a named string, because FirstLines gives views into it.
  const std::string paper = Paper();
  // The name is on the third line, after two empty ones. Its label keeps the blank after the colon
  // and the line keeps its CR LF, so all that follows must equal the usual report.
  EXPECT_EQ(FirstLines(paper, 3), "\r\n\r\n       Nome  do  Candidato : \r\n");
  EXPECT_EQ(paper.substr(FirstLines(paper, 3).size()),
            Band2Report.substr(FirstLines(Band2Report, 3).size()));
}

TEST_F(PrintedReport, PrinterOutOfPaperEndsTheRun) {
  ScriptedConsole run("");
  // /dev/full can be opened, but writing to it fails for want of space, so the error comes from a
  // write and not from the opening.
  terminal::Printer printer("/dev/full");
  try {
    PrintReport(state, run.Console(), printer, Counts({4}));
    FAIL() << "the report went on after a failed write";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Code(), ErrorCode::PrinterOutOfPaper);
    EXPECT_EQ(error.ExitStatus(), 159);
  }
}

TEST_F(PrintedReport, UnopenablePrinterFailsAtTheFirstWrite) {
  ScriptedConsole run("");
  // Built outside the try: a printer that cannot be opened must not throw here, but only once
  // PrintReport writes to it. Its status, 160, differs from the 159 of a printer out of paper.
  terminal::Printer printer((directory.Path() / "no-such-folder" / "LPT1").string());
  try {
    PrintReport(state, run.Console(), printer, Counts({4}));
    FAIL() << "the report went on without a printer";
  } catch (const RunError& error) {
    EXPECT_EQ(error.ExitStatus(), 160);
  }
  // The screen had already been blanked: the failure came with the paper.
  run.Console().Flush();
  EXPECT_EQ(run.FinalScreen()->TrimmedRow(1), "");
  // A band 1 report that ran to its end leaves LightCyan, so White shows that PrintReport stopped
  // before its last change of colour.
  EXPECT_EQ(run.Console().View().CurrentColour(), Colour::White);
}

// The count is loaded afresh just before the rank line, with the report
// printed up to the total block: a ranking another candidate replaced since
// the screen's count puts its own count on paper.
TEST_F(PrintedReport, CountIsLoadedAfreshJustBeforeTheRankLine) {
  ScriptedConsole run("");
  terminal::Printer printer(PrinterPath());
  std::string paperAtLoad;
  const CandidateCounter count = Counts({7});
  PrintReport(state, run.Console(), printer, [&] {
    // Reads the file while the printer is still open, so the lines before the count must have
    // reached it by the time of the load.
    paperAtLoad = Paper();
    return count();
  });
  // Two empty lines, the name, two more empty lines and five blocks of three lines make 20; the
  // rank line would be the 21st.
  EXPECT_EQ(paperAtLoad, FirstLines(Band2Report, 20));
  // Only the count may differ from the usual report: the rank stays 3, as the state has it. The
  // blanks after the number are part of the line on paper and are kept.
  std::string expected(Band2Report);
  const std::string line = "Total Candidatos   : 4     ";
  expected.replace(expected.find(line), line.size(), "Total Candidatos   : 7     ");
  EXPECT_EQ(Paper(), expected);
  EXPECT_EQ(state.candidateCount, 7);
}

// A ranking gone or damaged by then ends the run inside the load, with the
// report printed up to the total block.
TEST_F(PrintedReport, RankingThatFailsToLoadStopsThePaperAfterTheTotalBlock) {
  for (const ErrorCode code : {ErrorCode::FileNotFound, ErrorCode::InvalidNumericFormat}) {
    SCOPED_TRACE(static_cast<int>(code));
    // Each round starts without the paper of the round before, which could otherwise be taken for
    // its own.
    directory.Remove("LPT1");
    ScriptedConsole run("");
    terminal::Printer printer(PrinterPath());
    try {
      // The fixture's `loads` is not set back between rounds, but Counts repeats its last entry,
      // so the second round meets the 0 and its error too.
      PrintReport(state, run.Console(), printer, Counts({0}, code));
      FAIL() << "the report went on without a count";
    } catch (const RunError& error) {
      // Two different codes are tried to show that PrintReport passes on the load's own error
      // instead of one fixed code.
      EXPECT_EQ(error.Code(), code);
    }
    EXPECT_EQ(Paper(), FirstLines(Band2Report, 20));
  }
}

}  // namespace
}  // namespace mvz::results
