#include "results/printed_report.hpp"

#include <string_view>

#include "mvz/results/score_sheet.hpp"
#include "results/sheet_writer.hpp"

namespace mvz::results {
namespace {

constexpr std::string_view MessageLabel = "MENSAGEM : ";

}  // namespace

void PrintReport(RunState& state, terminal::Console& console, terminal::Printer& printer,
                 const CandidateCounter& loadRanking) {
  // The screen stays blank while the paper is printed.
  console.WriteLine();
  console.WriteLine();
  console.ClearScreen();
  console.SetTextColor(Colour::White);
  console.Flush();  // blank on the terminal before a slow printer starts

  PaperSheet paper(printer);
  printer.WriteLine();
  printer.WriteLine();
  WriteNameLines(state, paper);
  WriteScoreBlocks(state, paper);
  // Afresh, just before the rank line: a ranking gone or damaged by now
  // ends the run with the report printed up to the total block.
  state.candidateCount = loadRanking();
  WriteRankLines(state, paper);

  console.ClearScreen();
  console.SetTextColor(Colour::LightCyan);

  printer.WriteLine();
  printer.WriteLine();
  printer.WriteText(MessageLabel);
  printer.WriteLine(VerdictPrintedText(VerdictBand(state.totalScore)));
}

}  // namespace mvz::results
