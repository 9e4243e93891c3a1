// The closing screen: the maker's credits and the distribution notice.
#include <array>

#include "flow/brasil.hpp"
#include "flow/program.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/terminal/pieces.hpp"

namespace mvz::flow {
namespace {

using namespace terminal::piece_names;

// Both pieces are Text, not Line, so the row stays open and BRASIL joins it: 20 + 45 + 6 letters
// make 71 columns, short of the wrap at 80.
constexpr std::array MakersLine{
    Text(LightCyan, "      KALDOVETRANIX "),
    Text(LightGrey, "- O MAIOR ACERVO DE PROGRAMAS UTILITARIOS DO "),
};

// Begins on the row after the maker's line, which the final L of BRASIL ends. The last piece must
// stay light grey, since its colour is still in force when the closing line is typed.
constexpr std::array Credits{
    EmptyLines(Yellow, 4),
    Line(Yellow, "                                     ^"),
    EmptyLines(Yellow, 1),
    Line(White, "                                 PRESIDENTE     "),
    EmptyLines(White, 1),
    Line(LightCyan, "                               TAVRO   QUENSK "),
    EmptyLines(LightCyan, 1),
    Line(LightGrey, "                           REPRESENTANTE DE VENDAS"),
    EmptyLines(LightGrey, 1),
    Text(Yellow, "                      ORVANDE FALKROV"),
    Text(Green, "     &"),
    Line(Yellow, "     ZUMIR FALKROV"),
    EmptyLines(Yellow, 4),
    Line(LightRed, "                                  WARNING  "),
    EmptyLines(LightRed, 2),
    Line(LightGrey, "      ESTE PROGRAMA E LIVRE (LICENCA MIT): COPIE, MODIFIQUE E DISTRIBUA-O."),
};

}  // namespace

const char* RankingLeftNotice() { return Translated("The ranking is busy: the next test will bring it up to date."); }

// The three arrays are drawn in this order from wherever the cursor stands, so none can be moved
// alone. An empty bottomNotice leaves the notice out.
void ShowClosingScreen(terminal::Console& console, std::string_view bottomNotice) {
  console.ClearScreen();
  terminal::Draw(console, MakersLine);
  terminal::Draw(console, BrasilInColours);
  terminal::Draw(console, Credits);
  if (!bottomNotice.empty()) console.ShowNotice(bottomNotice);
  // What is typed is discarded; the read only holds the screen until the candidate answers.
  console.ReadLetterLine();  // still light grey: what is typed shows
}

}  // namespace mvz::flow
