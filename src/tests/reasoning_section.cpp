// The reasoning section: five word analogies, a number table with two gaps,
// two number series, three arithmetic puzzles and one more series.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "mvz/terminal/pieces.hpp"
#include "mvz/tests/sections.hpp"
#include "tests/answer_checkers.hpp"
#include "tests/section_title.hpp"
#include "tests/text_checks.hpp"

namespace mvz::battery {
namespace {

using namespace terminal::piece_names;

// ---- Question 1: word analogies ------------------------------------------

constexpr std::array AnalogyExplanation{
    Line(LightGrey, "1) Aqui voce tem testes que relacionam conceitos.Os dois primeiros se ligam"),
    Line(LightGrey, "entre si de maneira analoga aos dois ultimos.Em lugar do quarto aparece uma"),
    Line(LightGrey, "lacuna. Ali voce devera escrever o  conceito que  melhor completa esse par ,"),
    Line(LightGrey, "escolhidas na lista de palavras listadas mais abaixo. Digite a palavra com"),
    Line(LightGrey, "letra maiuscula. Veja no exemplo abaixo."),
    EmptyLines(LightGrey, 2),
    Line(Magenta, "          JACARE   URSO POLAR   TIJOLO   VENDER    VERDE    AZUL"),
    Line(Magenta, "         CACHORRO   PASSAGEM   MARMORE   PINGUIM   VACA     LODO"),
    Line(Magenta, "          CHARCO     SUBIR     PARAISO   GIRAFA   VIAGEM    PEIXE"),
    EmptyLines(Yellow, 2),
    Line(Yellow, "                   MACHO     FEMEA      TOURO      VACA"),
    EmptyLines(Yellow, 1),
    EmptyLines(White, 1),
};

// An analogy: its prompt, ending where the answer is typed (column 52), and
// the word that completes it.
struct WordItem {
  std::string_view prompt;
  std::string_view key;
};

constexpr std::array Analogies{
    WordItem{"                 A)  VIR       IR       COMPRAR    ", "VENDER"},
    WordItem{"                 B) AREIA     VIDRO     ARGILA     ", "TIJOLO"},
    WordItem{"                 C) GRAMA     VERDE      CEU       ", "AZUL"},
    WordItem{"                 D) DESERTO   AREIA     PANTANO    ", "LODO"},
    WordItem{"                 E) CACHORRO   FOCA     GALINHA    ", "PINGUIM"},
};

constexpr bool AnalogiesEndAtColumn51() {
  for (const WordItem& item : Analogies) {
    if (item.prompt.size() != 51 || LeadingBlanks(item.prompt) != 17) return false;
  }
  return true;
}
static_assert(AnalogiesEndAtColumn51());

// ---- Question 2: the table with two gaps ---------------------------------

// Written after the table, it leaves the cursor at column 33 of the next row,
// under the 16, where the first number is typed.
constexpr std::string_view UnderThe16 = "                                ";
static_assert(UnderThe16.size() == 32);

constexpr std::array NumberTable{
    Line(LightGrey, " 2) Coloque os 2 numeros que faltam.Escreva o primeiro numero embaixo do 16"),
    Line(LightGrey, " e depois aperte a barra de espaco , e digite o segundo numero abaixo do 22"),
    EmptyLines(LightGrey, 4),
    Line(White, "                                 1      4"),
    Line(White, "                                 5      9"),
    Line(White, "                                10      15"),
    Line(White, "                                16      22"),
    Text(White, UnderThe16),
};

constexpr std::int16_t FirstGap = 23;   // under the 16
constexpr std::int16_t SecondGap = 30;  // under the 22
constexpr int PointsPerGap = 3;

// ---- Questions 3 to 7: single numbers ------------------------------------

// A number item placed at (column, row), with its answer typed right behind
// the prompt.
struct PlacedNumberItem {
  int column;
  int row;
  std::string_view prompt;
  std::int16_t key;
};

constexpr std::array SeriesHeading{
    Text(LightGrey, "         3) Complete a serie. Digite o numero desejado e presse "),
    Text(Yellow, "ENTER "),
};

constexpr std::array Series{
    PlacedNumberItem{14, 8, "          a) 5   5   10   15   25   40  ", 65},
    PlacedNumberItem{12, 12, "          b) 2  10   12   16   17   18   19   ", 200},
};
static_assert(Series[0].column + Series[0].prompt.size() == 54);
static_assert(Series[1].column + Series[1].prompt.size() == 58);

// A puzzle: up to three lines of text (unused ones empty), the last of which
// ends in a yellow "ENTER ", then the empty lines above the answer prompt.
struct Puzzle {
  std::array<std::string_view, 3> lines;
  int emptyLines;
  std::int16_t key;
};

constexpr std::array Puzzles{
    Puzzle{{"4) Em quanto tempo um trem de 1 quilometro de comprimento, atravessa um tunel",
            "   de 1 quilometro de comprimento correndo a 1 quilometro por hora ?",
            "   Digite apenas o numero e presse "},
           1, 2},
    Puzzle{{"5) Sem usar um lapis ou papel ,quanto vale a soma de todos os numeros naturais",
            "   de 1 a 200, inclusive eles proprios. Digite apenas o numero e presse "},
           2, 20100},
    Puzzle{{"6) Um homem nasceu no dia 1 de abril de 45 a.C. e morreu em 1 de abril de 45",
            "   d.C.Qual sua idade quando morreu ? Digite apenas o numero e presse "},
           2, 89},
};

constexpr std::string_view PuzzleEnter = "ENTER ";
constexpr std::string_view AnswerPrompt = "Resposta : ";

// The index of a puzzle's last line of text, the one that "ENTER " ends.
constexpr std::size_t LastLineOf(const Puzzle& puzzle) {
  std::size_t last = puzzle.lines.size() - 1;
  while (last > 0 && puzzle.lines[last].empty()) --last;
  return last;
}

constexpr bool PuzzleLinesFitTheirRows() {
  for (const Puzzle& puzzle : Puzzles) {
    const std::size_t last = LastLineOf(puzzle);
    for (std::size_t i = 0; i < last; ++i) {
      if (puzzle.lines[i].size() > LongestWholeRow) return false;
    }
    if (puzzle.lines[last].size() + PuzzleEnter.size() > LongestWholeRow) return false;
  }
  return true;
}
static_assert(PuzzleLinesFitTheirRows());

constexpr std::array LastSeriesHeading{
    Text(LightGrey, "         7) Complete a serie. Digite o numero desejado e presse "),
    Line(Yellow, "ENTER "),
};

constexpr PlacedNumberItem LastSeries{26, 12, "0   1   1   2   3   5   8  ", 13};
static_assert(LastSeries.column + LastSeries.prompt.size() == 53);

static_assert(static_cast<int>(Analogies.size()) * WordItemPoints + 2 * PointsPerGap +
                  static_cast<int>(Series.size() + Puzzles.size() + 1) * NumberItemPoints ==
              ReasoningMaximum);

// ---- The screens ---------------------------------------------------------

// Not a hidden pause: what is typed here shows in light cyan.
constexpr SectionTitle Title{"TESTE DE RACIOCINIO ", LightCyan, 31, /*hiddenPause=*/false};

void AskAnalogies(RunState& state, terminal::Console& console) {
  console.ClearScreen();
  terminal::Draw(console, AnalogyExplanation);
  for (const WordItem& item : Analogies) {
    console.WriteText(item.prompt);
    CheckWordItem(state, console, item.key);
  }
}

// The two gaps are read as two numbers, on one line or on two.
void AskNumberTable(RunState& state, terminal::Console& console) {
  console.ClearScreen();
  terminal::Draw(console, NumberTable);
  console.SetTextColor(LightCyan);
  const std::int16_t typedPairFirst = console.ReadNumber();
  const std::int16_t typedPairSecond = console.ReadNumber();
  console.SkipRestOfLine();
  console.SetTextColor(White);
  // Both right earn both tests' points, one right only the second test's.
  if (typedPairFirst == FirstGap && typedPairSecond == SecondGap) {
    state.reasoningScore += PointsPerGap;
  }
  if (typedPairFirst == FirstGap || typedPairSecond == SecondGap) {
    state.reasoningScore += PointsPerGap;
  }
}

void AskPlaced(RunState& state, terminal::Console& console, const PlacedNumberItem& item) {
  console.MoveCursor(item.column, item.row);
  console.WriteText(item.prompt);
  CheckNumberItem(state, console, item.key);
}

// A screen of number items placed where they go, under their heading.
void AskPlacedItems(RunState& state, terminal::Console& console, std::span<const terminal::Piece> heading,
                    std::span<const PlacedNumberItem> items) {
  console.ClearScreen();
  terminal::Draw(console, heading);
  console.SetTextColor(White);
  for (const PlacedNumberItem& item : items) AskPlaced(state, console, item);
}

void AskPuzzle(RunState& state, terminal::Console& console, const Puzzle& puzzle) {
  console.ClearScreen();
  console.SetTextColor(LightGrey);
  const std::size_t last = LastLineOf(puzzle);
  for (std::size_t i = 0; i < last; ++i) console.WriteLine(puzzle.lines[i]);
  console.WriteText(puzzle.lines[last]);
  console.SetTextColor(Yellow);
  console.WriteLine(PuzzleEnter);
  console.SetTextColor(White);
  for (int i = 0; i < puzzle.emptyLines; ++i) console.WriteLine();
  console.WriteText(AnswerPrompt);
  CheckNumberItem(state, console, puzzle.key);
}

}  // namespace

void ReasoningTest(RunState& state, terminal::Console& console) {
  ShowSectionTitle(console, Title);
  AskAnalogies(state, console);
  AskNumberTable(state, console);
  AskPlacedItems(state, console, SeriesHeading, Series);
  for (const Puzzle& puzzle : Puzzles) AskPuzzle(state, console, puzzle);
  AskPlacedItems(state, console, LastSeriesHeading, std::span(&LastSeries, 1));
}

}  // namespace mvz::battery
