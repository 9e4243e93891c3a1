// Writes the score sheet's lines to the screen or to paper. Both take the
// same lines in the same order; only the screen shows the colours.
#pragma once

#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"

namespace mvz::results {

class SheetOutput {
 public:
  virtual ~SheetOutput() = default;
  virtual void SetColour(Colour colour) = 0;
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteLine(std::string_view text) = 0;
};

class ScreenSheet final : public SheetOutput {
 public:
  explicit ScreenSheet(terminal::Console& console) : console_(console) {}
  void SetColour(Colour colour) override { console_.SetTextColor(colour); }
  void WriteText(std::string_view text) override { console_.WriteText(text); }
  void WriteLine(std::string_view text) override { console_.WriteLine(text); }

 private:
  terminal::Console& console_;
};

// Paper gets plain text: no colours, no control codes.
class PaperSheet final : public SheetOutput {
 public:
  explicit PaperSheet(terminal::Printer& printer) : printer_(printer) {}
  void SetColour(Colour) override {}
  void WriteText(std::string_view text) override { printer_.WriteText(text); }
  void WriteLine(std::string_view text) override { printer_.WriteLine(text); }

 private:
  terminal::Printer& printer_;
};

// The name line and the two empty lines under it.
void WriteNameLines(const RunState& state, SheetOutput& out);
// The logic, reasoning, memory, knowledge and total blocks.
void WriteScoreBlocks(const RunState& state, SheetOutput& out);
// The rank line, the count of candidates and the fixed "XXX" line.
void WriteRankLines(const RunState& state, SheetOutput& out);

}  // namespace mvz::results
