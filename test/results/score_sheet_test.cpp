/*
 * Checks the arithmetic and the wording behind the score sheet through tables of cases, with no
 * console or printer. A section's score goes through PercentOf and then PercentText, while
 * ComputeTotals fills the total and its percentage in the RunState from the four scores. The total
 * picks a band in VerdictBand, and the band picks the message, in one wording for the screen and
 * another for the paper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mvz/results/score_sheet.hpp"
#include "mvz/run_state.hpp"

namespace mvz::results {
namespace {

struct PercentCase {
  std::int16_t score;
  double maximum;
  const char* shown;
};

TEST(PercentText, ShowsSectionAndTotalPercentagesRoundedHalfUp) {
  // Scores 6 and 30 give 12.5 and 62.5, which rounding to the even number would show as 12% and
  // 62%; 18 and 42 come out the same either way. 113 of 114 is 99.12, so it must not yet show as
  // 100%.
  const PercentCase cases[] = {
      // The only exact halves: logic scores 6, 18, 30 and 42.
      {6, LogicMaximum, "13%"},     {18, LogicMaximum, "38%"},
      {30, LogicMaximum, "63%"},    {42, LogicMaximum, "88%"},
      {1, MemoryMaximum, "14%"},    {2, MemoryMaximum, "29%"},
      {3, MemoryMaximum, "43%"},    {4, MemoryMaximum, "57%"},
      {5, MemoryMaximum, "71%"},    {6, MemoryMaximum, "86%"},
      {9, ReasoningMaximum, "23%"}, {0, TotalMaximum, "0%"},
      {1, TotalMaximum, "1%"},      {13, TotalMaximum, "11%"},
      {113, TotalMaximum, "99%"},   {114, TotalMaximum, "100%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentText(PercentOf(c.score, c.maximum)), c.shown)
        << c.score << " of " << c.maximum;
  }
}

// Rounding is left to PercentText: 9 of 39 stays 23.0769... here and becomes 23% only as text.
TEST(PercentOf, KeepsTheQuotientUnrounded) {
  EXPECT_DOUBLE_EQ(PercentOf(6, LogicMaximum), 12.5);
  EXPECT_DOUBLE_EQ(PercentOf(9, ReasoningMaximum), 900.0 / 39.0);
  EXPECT_DOUBLE_EQ(PercentOf(20, KnowledgeMaximum), 100.0);
}

TEST(ComputeTotals, SumsTheSectionsAndTakesThePercentOfTheWholeTest) {
  RunState state;
  // 42 + 9 + 5 + 8 = 64, and 64 of 114 is about 56.14%. The mean of the four section percentages
  // would be about 55.5%, so the two cannot be confused.
  state.logicScore = 42;
  state.reasoningScore = 9;
  state.memoryScore = 5;
  state.knowledgeScore = 8;
  ComputeTotals(state);
  EXPECT_EQ(state.totalScore, 64);
  EXPECT_DOUBLE_EQ(state.totalPercent, 6400.0 / 114.0);

  // The same state is used again: the totals must be replaced, since adding to the old ones would
  // give 178.
  state.logicScore = 48;
  state.reasoningScore = 39;
  state.memoryScore = 7;
  state.knowledgeScore = 20;
  ComputeTotals(state);
  EXPECT_EQ(state.totalScore, 114);
  EXPECT_EQ(PercentText(state.totalPercent), "100%");
}

TEST(VerdictBand, EveryEdgeAndTheExtremes) {
  // Bands are not equally wide: 70 to 74 is band 4 and 75 to 79 band 5, but 80 to 89 is all band
  // 6. Totals below 0 fall in band 1 and those above 114 in band 10, so even the extremes of the
  // type get a band.
  const std::vector<std::pair<std::int16_t, int>> cases{
      {std::numeric_limits<std::int16_t>::min(), 1}, {-1, 1}, {0, 1}, {1, 1}, {13, 1},
      {49, 1}, {50, 2}, {59, 2}, {60, 3}, {69, 3}, {70, 4}, {74, 4}, {75, 5}, {79, 5},
      {80, 6}, {89, 6}, {90, 7}, {99, 7}, {100, 8}, {104, 8}, {105, 9}, {109, 9},
      {110, 10}, {113, 10}, {114, 10}, {std::numeric_limits<std::int16_t>::max(), 10},
  };
  for (const auto& [total, band] : cases) EXPECT_EQ(VerdictBand(total), band) << "total " << total;
}

struct VerdictCase {
  int band;
  // One entry for each screen row; band 1 alone has two.
  std::vector<std::string> screen;
  // Without the "MENSAGEM : " label that stands before it on the paper.
  std::string printed;
};

TEST(VerdictTexts, ScreenAndPaperMessageOfEachBand) {
  // Neither wording can be made from the other by changing case: band 3 ends in "!!!" only on
  // paper, and band 9 uses other words there. The blank that ends band 4's screen text counts in
  // the comparison.
  const VerdictCase cases[] = {
      {1,
       {"SEU Q.I. E MUITO BAIXO, UMA MINHOCA E MAIS INTELIGENTE QUE VOCE.",
        "                                SEU BURRO !!!!"},
       "Seu Q.I. e muito baixo, uma minhoca e mais inteligente que voce."},
      {2, {"SEU Q.I. E BAIXO , UMA PORTA E MAIS INTELIGENTE QUE VOCE."},
       "Seu Q.I. e baixo , uma porta e mais inteligente que voce."},
      {3, {"SEU Q.I. E REGULAR, MAS VOCE NAO PASSA DE UM BURRO."},
       "Seu Q.I. e regular , mas voce nao passa de um burro!!!"},
      {4, {"SEU Q.I. E DE REGULAR PARA BOM, MAS MUITO LIMITADO. "},
       "Seu Q.I. e de regular para bom, mas muito limitado."},
      {5, {"SEU Q.I. E BOM , MAS NUNCA VAI PASSAR DISSO."},
       "Seu Q.I. e bom , mas nunca vai passar disso."},
      {6, {"SEU Q.I. E MUITO BOM, VOCE PODE TER UM GRANDE FUTURO."},
       "Seu Q.I. e muito bom, voce pode ter um grande futuro."},
      {7, {"SEU Q.I. E OTIMO, VOCE PODE ASPIRAR GRANDES CARGOS PROFISSIONAIS."},
       "Seu Q.I. e otimo, voce pode aspirar grandes cargos profissionais."},
      {8, {"SEU Q.I. E EXCELENTE , VOCE E O RASCUNHO DE UM GENIO."},
       "Seu Q.I. e excelente, voce e o rascunho de um genio."},
      {9, {"SEU Q.I. E EXCEPCIONAL , VOCE SE APROXIMA DOS GRANDES GENIOS."},
       "Seu Q.I. e excepcional, voce esta proximo de um genio."},
      {10, {"SEU Q.I. E O MAXIMO , VOCE E LITERALMENTE UM GENIO."},
       "Seu Q.I. e o maximo, voce e literalmente um genio."},
  };
  for (const auto& c : cases) {
    const auto screen = VerdictScreenText(c.band);
    // Copied into a vector of strings so that the number of rows is compared as well as their
    // text.
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.end()), c.screen) << "band " << c.band;
    EXPECT_EQ(VerdictPrintedText(c.band), c.printed) << "band " << c.band;
  }
}

}  // namespace
}  // namespace mvz::results
