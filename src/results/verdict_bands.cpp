// The ten verdict bands: where each begins and what it tells the candidate.
#include <algorithm>
#include <array>
#include <limits>

#include "mvz/results/score_sheet.hpp"

namespace mvz::results {
namespace {

struct Verdict {
  std::int16_t lowestTotal;                      // the band holds this total and up
  std::array<std::string_view, 2> screenLines;   // a second line only in band 1
  std::string_view printed;
};

// Band n is entry n-1. Band 1 takes every total below 50, negative ones too.
constexpr std::array<Verdict, 10> Verdicts{{
    {std::numeric_limits<std::int16_t>::min(),
     {"SEU Q.I. E MUITO BAIXO, UMA MINHOCA E MAIS INTELIGENTE QUE VOCE.",
      "                                SEU BURRO !!!!"},
     "Seu Q.I. e muito baixo, uma minhoca e mais inteligente que voce."},
    {50, {"SEU Q.I. E BAIXO , UMA PORTA E MAIS INTELIGENTE QUE VOCE."},
     "Seu Q.I. e baixo , uma porta e mais inteligente que voce."},
    {60, {"SEU Q.I. E REGULAR, MAS VOCE NAO PASSA DE UM BURRO."},
     "Seu Q.I. e regular , mas voce nao passa de um burro!!!"},
    {70, {"SEU Q.I. E DE REGULAR PARA BOM, MAS MUITO LIMITADO. "},
     "Seu Q.I. e de regular para bom, mas muito limitado."},
    {75, {"SEU Q.I. E BOM , MAS NUNCA VAI PASSAR DISSO."},
     "Seu Q.I. e bom , mas nunca vai passar disso."},
    {80, {"SEU Q.I. E MUITO BOM, VOCE PODE TER UM GRANDE FUTURO."},
     "Seu Q.I. e muito bom, voce pode ter um grande futuro."},
    {90, {"SEU Q.I. E OTIMO, VOCE PODE ASPIRAR GRANDES CARGOS PROFISSIONAIS."},
     "Seu Q.I. e otimo, voce pode aspirar grandes cargos profissionais."},
    {100, {"SEU Q.I. E EXCELENTE , VOCE E O RASCUNHO DE UM GENIO."},
     "Seu Q.I. e excelente, voce e o rascunho de um genio."},
    {105, {"SEU Q.I. E EXCEPCIONAL , VOCE SE APROXIMA DOS GRANDES GENIOS."},
     "Seu Q.I. e excepcional, voce esta proximo de um genio."},
    {110, {"SEU Q.I. E O MAXIMO , VOCE E LITERALMENTE UM GENIO."},
     "Seu Q.I. e o maximo, voce e literalmente um genio."},
}};

// Every screen line fits its row, so no verdict wraps (the first starts in
// column 10).
static_assert(std::ranges::all_of(Verdicts, [](const Verdict& v) {
  return v.screenLines[0].size() <= 71 && v.screenLines[1].size() <= 80;
}));

const Verdict& VerdictOf(int band) {
  return Verdicts[static_cast<std::size_t>(std::clamp(band, 1, 10) - 1)];
}

}  // namespace

int VerdictBand(std::int16_t totalScore) {
  // One plus the number of band beginnings the total has reached.
  int band = 1;
  for (std::size_t next = 1; next < Verdicts.size(); ++next) {
    if (Verdicts[next].lowestTotal <= totalScore) ++band;
  }
  return band;
}

std::span<const std::string_view> VerdictScreenText(int band) {
  const Verdict& verdict = VerdictOf(band);
  const std::size_t lines = verdict.screenLines[1].empty() ? 1 : 2;
  return {verdict.screenLines.data(), lines};
}

std::string_view VerdictPrintedText(int band) { return VerdictOf(band).printed; }

}  // namespace mvz::results
