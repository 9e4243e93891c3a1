#include "mvz/results/result_screen.hpp"

#include <string_view>

#include "mvz/results/score_sheet.hpp"
#include "results/printed_report.hpp"
#include "results/sheet_writer.hpp"

namespace mvz::results {
namespace {

constexpr std::string_view PrintQuestion = "Deseja Imprimir (S/N) : ";
constexpr int VerdictColumn = 10;
constexpr int VerdictRow = 12;

}  // namespace

void ShowResults(RunState& state, terminal::Console& console, terminal::Printer& printer,
                 const CandidateCounter& loadRanking) {
  console.ClearScreen();
  console.SetTextColor(Colour::White);
  console.WriteLine();
  ScreenSheet sheet(console);
  WriteNameLines(state, sheet);
  WriteScoreBlocks(state, sheet);
  // Rows 1 to 19 are drawn when the ranking is read: a ranking that fails
  // to read ends the run with them on the screen.
  console.SetTextColor(Colour::Magenta);
  console.Flush();
  state.candidateCount = loadRanking();
  WriteRankLines(state, sheet);
  console.WriteLine();

  // The sheet and the question fill rows 1 to 24, so the Enter of the answer
  // lands on row 25 without scrolling the sheet away.
  console.SetTextColor(Colour::LightGrey);
  console.WriteText(PrintQuestion);
  const char printAnswer = console.ReadLetterLine();
  if (printAnswer == 'S') PrintReport(state, console, printer, loadRanking);

  console.ClearScreen();
  console.SetTextColor(Colour::LightCyan);
  console.MoveCursor(VerdictColumn, VerdictRow);
  for (std::string_view line : VerdictScreenText(VerdictBand(state.totalScore))) {
    console.WriteLine(line);
  }
  console.ReadLetterLine();
}

}  // namespace mvz::results
