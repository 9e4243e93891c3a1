// The help menu and its three pages: about the program, the scoring and the
// instructions. The menu choice is typed in black, so it stays invisible.
#include <array>

#include "flow/program.hpp"
#include "mvz/terminal/pieces.hpp"

namespace mvz::flow {
namespace {

using namespace terminal::piece_names;

// The digits shown here are plain text, tied to the cases in HelpMenu by hand: <2> stands beside
// PONTUACAO because case 2 shows ScoringPage. Reordering or adding an entry means changing both
// places.
constexpr std::array MenuScreen{
    EmptyLines(White, 2),
    Line(White, "                                 MENU PRINCIPAL"),
    Line(LightCyan, "                                 --------------"),
    EmptyLines(LightCyan, 5),
    Text(LightCyan, "                                <1> "),
    Line(LightGrey, "SOBRE M.V.Z."),
    EmptyLines(LightGrey, 1),
    Text(LightCyan, "                                <2> "),
    Line(LightGrey, "PONTUACAO"),
    EmptyLines(LightGrey, 1),
    Text(LightCyan, "                                <3> "),
    Line(LightGrey, "INTRUCOES"),
    EmptyLines(LightGrey, 1),
    Text(LightCyan, "                                <4> "),
    Line(LightGrey, "SAIDA MENU"),
};

// The version is a literal of its own, and the opening screen's title holds another "1.0", so a
// new version number has to be put in both.
constexpr std::array AboutPage{
    Line(White, "                                SOBRE TESTE QI"),
    Line(Magenta, "                                --------------"),
    EmptyLines(White, 4),
    Text(White, "NOME        : "),
    Line(LightGrey, "MERVALOZ"),
    Text(White, "VERSAO      : "),
    Line(Yellow, "1.0"),
    Text(White, "PROGRAMADOR : "),
    Line(LightCyan, "TAVRO QUENSK "),
};

// The numbers on this page are texts of their own, not the sections' maxima.
constexpr std::array ScoringPage{
    Line(White, "                                    PONTUACAO"),
    Line(Magenta, "                                    ---------"),
    EmptyLines(LightGrey, 3),
    Text(LightGrey, "PARTE LOGICA        : "), Text(Yellow, "2 "), Line(LightGrey, "PONTOS CADA ITEM"),
    Text(LightGrey, "PARTE RACIOCINIO    : "), Text(Yellow, "3 "), Line(LightGrey, "PONTOS CADA ITEM"),
    Text(LightGrey, "PARTE MEMORIA       : "), Text(Yellow, "1 "), Line(LightGrey, "PONTOS CADA ITEM"),
    Text(LightGrey, "PARTE CONHECIMENTOS : "), Text(Yellow, "2 "), Line(LightGrey, "PONTOS CADA ITEM"),
    EmptyLines(LightGrey, 1),
    Text(White, "TOTAL LOGICA        : "), Line(Yellow, "48"),
    Text(White, "TOTAL RACIOCINIO    : "), Line(Yellow, "39"),
    Text(White, "TOTAL MEMORIA       : "), Line(Yellow, "07"),
    Text(White, "TOTAL CONHECIMENTOS : "), Line(Yellow, "20"),
    Text(White, "TOTAL GERAL         : "), Line(Green, "114"),
};

// Items 4 and 7 run over two rows. Their second row starts with 11 spaces, the width of a prefix
// such as "        1) " (8 spaces and 3 characters), so that it lines up under the text above.
constexpr std::array InstructionsPage{
    EmptyLines(White, 1),
    Line(White, "                                  INSTRUCOES"),
    Line(Magenta, "                                  ----------"),
    EmptyLines(Magenta, 3),
    Text(White, "        1) "), Line(LightGrey, "Responda todas as questoes com letras maiusculas"),
    Text(White, "        2) "), Line(LightGrey, "Na parte logica responda V OU F."),
    Text(White, "        3) "), Line(LightGrey, "A parte logica possui 10 questoes , divididas em a,b,c."),
    Text(White, "        4) "), Line(LightGrey, "A parte de raciocinio possui 7 questoes,algumas com mais "),
                                Line(LightGrey, "           de um item."),
    Text(White, "        5) "), Line(LightGrey, "A parte de memoria possui apenas 1 questao com 7 itens."),
    Text(White, "        6) "), Line(LightGrey, "A parte de comhecimentos gerais possui 10 questoes."),
    Text(White, "        7) "), Line(LightGrey, "No final dos testes o programa informa seus pontos e "),
                                Line(LightGrey, "           sua colocacao no ranking."),
};

// Takes a span because the page arrays differ in length, and so in type.
void ShowPage(terminal::Console& console, std::span<const terminal::Piece> page) {
  console.ClearScreen();
  terminal::Draw(console, page);
  // Holds the page until the reader goes on. Without this wait HelpMenu would loop round and clear
  // the page at once.
  console.PauseHidden();
}

}  // namespace

// Each page returns into the loop, which draws the menu afresh, so pages can be read in any order
// and number. Back makes RunProgram show the opening screen again, while Leave takes it straight
// to the closing screen.
HelpOutcome HelpMenu(terminal::Console& console) {
  for (;;) {
    console.ClearScreen();
    terminal::Draw(console, MenuScreen);
    // Has to follow the drawing, since the menu's pieces bring colours of their own.
    console.SetTextColor(Black);
    const std::int16_t helpChoice = console.ReadNumberLine();
    switch (helpChoice) {
      case 1: ShowPage(console, AboutPage); break;
      case 2: ShowPage(console, ScoringPage); break;
      case 3: ShowPage(console, InstructionsPage); break;
      case 4: return HelpOutcome::Back;
      // A number outside the menu isn't asked for again: 0, 5 or -1 ends the help and, through
      // RunProgram, leads to the closing screen.
      default: return HelpOutcome::Leave;
    }
  }
}

}  // namespace mvz::flow
