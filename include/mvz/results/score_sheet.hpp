// The arithmetic of the results: percentages, the total, how a percentage is
// shown, and the ten verdict bands that judge the total.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mvz/run_state.hpp"

namespace mvz::results {

// The score as a percentage of the maximum, unrounded (6 of 48 gives 12.5).
double PercentOf(std::int16_t score, double maximum);

// totalScore as the sum of the four section scores, and totalPercent from it.
void ComputeTotals(RunState& state);

// The percentage rounded to a whole number, halves upward, then "%": 12.5
// gives "13%", 0 gives "0%".
std::string PercentText(double percent);

// Band 1 (lowest) to 10 for any total; the judgement a candidate is shown.
int VerdictBand(std::int16_t totalScore);

// The band's message for the screen, upper case: one line, two for band 1.
std::span<const std::string_view> VerdictScreenText(int band);

// The band's message for paper, mixed case, always one line.
std::string_view VerdictPrintedText(int band);

}  // namespace mvz::results
