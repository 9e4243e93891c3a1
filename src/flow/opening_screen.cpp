// The opening screen: title, maker, the three choices and the prompt.
#include <array>

#include "flow/brasil.hpp"
#include "flow/program.hpp"
#include "mvz/terminal/pieces.hpp"

namespace mvz::flow {
namespace {

using namespace terminal::piece_names;

// Plainly fictitious: 555 numbers are never given out.
constexpr std::string_view ContactTelephone = "(000) 555-0199";

constexpr std::array TitleAndMaker{
    EmptyLines(LightGrey, 1),
    Text(White, "            MERVALOZ "),
    Text(LightGrey, "-  QI  - "),
    Text(White, " VERSAO "),
    Line(LightCyan, " 1.0"),
    Text(LightGrey, "            PARA CONSEGUIR NOVAS VERSOES FACA CONTATOS - TEL:"),
    Line(LightGrey, ContactTelephone),
    Text(LightCyan, "            KALDOVETRANIX  "),
    Text(LightGrey, "-  O MAIOR ACERVO DE UTILITARIOS DO "),
};

constexpr std::array Choices{
    EmptyLines(White, 6),
    Text(Green, "                              <1> "),
    Line(White, "AJUDA PROGRAMA"),
    EmptyLines(White, 1),
    Text(Green, "                              <2> "),
    Line(White, "ENTRA PROGRAMA"),
    EmptyLines(White, 1),
    Text(Green, "                              <3> "),
    Line(White, "SAIDA PARA DOS"),
    EmptyLines(White, 6),
    Text(LightGrey, "      Digite o numero : "),
};

}  // namespace

std::int16_t ShowOpeningScreen(terminal::Console& console) {
  console.ClearScreen();
  terminal::Draw(console, TitleAndMaker);
  terminal::Draw(console, BrasilInColours);
  terminal::Draw(console, Choices);
  console.SetTextColor(White);  // the choice shows in white behind the prompt
  return console.ReadNumberLine();
}

}  // namespace mvz::flow
