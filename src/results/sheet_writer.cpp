/*
 * Lays out the score sheet once for screen and paper, sending colours and text through
 * SheetOutput. Callers write the name, the blocks and then the rank lines, setting
 * state.candidateCount just before the last, which prints it as it stands.
 */
#include "results/sheet_writer.hpp"

#include <string>

#include "mvz/results/score_sheet.hpp"
#include "results/sheet_lines.hpp"

namespace mvz::results {

void WriteNameLines(const RunState& state, SheetOutput& out) {
  out.SetColour(Colour::White);
  out.WriteText(NameLabel);
  out.SetColour(Colour::Yellow);
  out.WriteLine(state.CandidateName);
  out.WriteLine("");
  out.WriteLine("");
}

void WriteScoreBlocks(const RunState& state, SheetOutput& out) {
  for (const SheetBlock& block : SheetBlocks) {
    out.SetColour(block.labelColour);
    out.WriteText(block.label);
    out.SetColour(Colour::LightGrey);
    out.WriteText(ValueColon);
    out.SetColour(Colour::Green);
    // The table holds a pointer to member, so state.*block.score picks this block's own field.
    out.WriteLine(std::to_string(state.*block.score));
    out.SetColour(block.detailColour);
    out.WriteLine(block.maximumLine);
    out.WriteText(PercentLabel);
    // PercentText rounds halves away from zero, so 12.5 is written as 13%.
    out.WriteLine(PercentText(state.*block.percent));
  }
}

void WriteRankLines(const RunState& state, SheetOutput& out) {
  out.SetColour(Colour::Magenta);
  out.WriteText(RankLabel);
  out.SetColour(Colour::LightGrey);
  out.WriteText(ValueColon);
  out.SetColour(Colour::Green);
  out.WriteLine(std::to_string(state.rankPosition));
  out.SetColour(Colour::White);
  out.WriteText(CountLabel);
  out.WriteText(std::to_string(state.candidateCount));
  out.WriteLine(CountTrailer);
  out.WriteLine(FixedPercentLine);
}

}  // namespace mvz::results
