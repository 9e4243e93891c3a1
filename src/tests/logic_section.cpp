// The logic section: ten premises ending in "Logo", each followed by one to
// three conclusions the candidate judges V (true) or F (false).
#include <array>
#include <string_view>

#include "mvz/terminal/pieces.hpp"
#include "mvz/tests/sections.hpp"
#include "tests/answer_checkers.hpp"
#include "tests/section_title.hpp"
#include "tests/text_checks.hpp"

namespace mvz::battery {
namespace {

using enum Colour;

// A premise: one or two whole rows (the second empty when there is none).
struct LogicStem {
  std::string_view first;
  // When empty, no row is written for it, so a short premise is not followed by an extra gap.
  std::string_view second;
};

// A conclusion: the question it belongs to, its prompt (the answer is typed
// right behind it), the prompt's length in characters, and its key.
struct LogicItem {
  // Counted from 1, while Stems is indexed from 0: question 1 belongs to Stems[0].
  int question;
  std::string_view prompt;
  // Used only by the check below, to catch a prompt whose padding was changed. The prompts of one
  // question share a length, so their colons line up: all three of question 7 take 54.
  std::size_t length;
  char key;
};

constexpr std::array Stems{
    LogicStem{"1.Elefantes sao animais. Animais possuem patas. Logo: ", {}},
    LogicStem{"2.Poucas lojas desta rua tem luminosos,mas todas possuem toldo. Logo :", {}},
    LogicStem{"3.Bons musicos tocam musica classica. Para ser bom musico voce precisa",
              "praticar. Logo :"},
    LogicStem{"4.Se seu filho for mimado,pancada o deixara com raiva. Se nao for mimado",
              "voce ficara com pena de lhe aplicar uma surra. Mas ele e e nao e mimado. Logo"},
    LogicStem{"5.Natal esta a nordeste de Brasilia. Recife esta a nordeste de Brasilia. Logo :", {}},
    LogicStem{"6.Eu moro entre a fazenda de Jose e a cidade.A fazenda de Jose fica entre a ci-",
              "dade e o aeroporto. Logo :"},
    LogicStem{"7.Um jogador sensato nunca arrisca a nao ser que as probabilidades estejam a ",
              "seu favor.Este jogador as vezes arrisca. Logo :"},
    LogicStem{"8.Quando B e maior que C, X e menor que C.Porem,C nunca e maior que B e jamais",
              "igual a B. Logo :"},
    LogicStem{"9.Enquanto vermelho for X, verde devera ser Y.O verde nao sendo Y, o azul de-",
              "vera ser Z.Porem, o azul nunca e Z quando o vermelho e X. Logo :"},
    LogicStem{"10.O pelotao B atacou o inimigo e talvez tenha sido aniquilado.Simoes, um com-",
              "ponente do pelotao B, restabelecia-se num hospital da base. Logo :"},
};

// The order within a question is the order in which its conclusions are asked. The blanks before
// some colons are padding and count towards the length.
constexpr std::array Items{
    LogicItem{1, "a) Elefantes possuem patas : ", 29, 'V'},
    LogicItem{2, "a) Algumas nao possuem toldo nem luminoso : ", 44, 'F'},
    LogicItem{2, "b) Outros tem luminoso e tambem toldo     : ", 44, 'V'},
    LogicItem{3, "a) Musica classica requer mais pratica que jazz : ", 50, 'F'},
    LogicItem{4, "a) Batendo nele voce ficara aborrecido e tambem o deixara com raiva : ", 70, 'V'},
    LogicItem{4, "b) Talvez  surra-lo  nao   surta  efeito  algum                     : ", 70, 'F'},
    LogicItem{5, "a) Recife esta mais perto de Natal que Brasilia : ", 50, 'F'},
    LogicItem{5, "b) Brasilia esta a sudoeste de Recife           : ", 50, 'V'},
    LogicItem{5, "c) Recife esta perto de Brasilia                : ", 50, 'F'},
    LogicItem{6, "a) A fazenda de Jose fica mais perto de onde eu moro do que do aeroporto : ", 75, 'F'},
    LogicItem{6, "b) Eu moro entre a fazenda de Jose e o aeroporto                         : ", 75, 'F'},
    LogicItem{6, "c) Eu moro mais perto da fazenda de Jose do que do aeroporto             : ", 75, 'V'},
    LogicItem{7, "a) Ele ou e um bom jogador, ou um individuo sensato : ", 54, 'F'},
    LogicItem{7, "b) Ele pode ou nao ser um bom jogador               : ", 54, 'V'},
    LogicItem{7, "c) Ele nao e nem bom jogador nem individuo sensato  : ", 54, 'F'},
    LogicItem{8, "a) X nunca e maior que B : ", 27, 'V'},
    LogicItem{8, "b) X nunca e menor que B : ", 27, 'F'},
    LogicItem{8, "c) X nunca e menor que C : ", 27, 'F'},
    LogicItem{9, "a) Desde que o azul seja Z, o verde pode ser Y               : ", 63, 'F'},
    LogicItem{9, "b) Desde que o vermelho nao seja X, o azul nao precisa ser Z : ", 63, 'F'},
    LogicItem{9, "c) Desde que o verde nao seja Y, o vermelho nao pode ser X   : ", 63, 'V'},
    LogicItem{10, "a) O resto do pelotao B foi aniquilado      : ", 46, 'F'},
    LogicItem{10, "b) Todos do pelotao B foram aniquilados     : ", 46, 'F'},
    LogicItem{10, "c) Nem todos do pelotao B foram aniquilados : ", 46, 'V'},
};

// Shares the screen of question 1, above its premise.
constexpr std::array Instruction{
    terminal::Text(Yellow, "Responda V ou F "),
    terminal::Text(LightBlue, "MAIUSCULO "),
    terminal::Line(Yellow, "em todas as questoes."),
    terminal::EmptyLines(LightGrey, 1),
};

// Walks the items once while compiling, with `question` holding the number of the last item seen.
// A slip in the table stops the build instead of reaching a candidate.
constexpr bool ItemsAreWellFormed() {
  int question = 1;
  for (const LogicItem& item : Items) {
    // Items come question by question, and every question has at least one.
    if (item.question != question && item.question != question + 1) return false;
    // The next item may stay on this question or go one further: 2, 2, 3 passes, while 2, 4 or 3,
    // 2 is refused.
    question = item.question;
    // size() counts bytes, which equals characters here because the prompts are plain ASCII. The
    // closing blank keeps the answer apart from the colon.
    if (item.prompt.size() != item.length || !item.prompt.ends_with(" : ")) return false;
    if (item.key != 'V' && item.key != 'F') return false;
  }
  // The last item must belong to the last premise, or the final premises would be shown with
  // nothing to answer.
  return question == static_cast<int>(Stems.size());
}

// A row over the limit would not fit as one whole row. An absent second row has size 0 and passes.
constexpr bool StemsFitTheirRows() {
  for (const LogicStem& stem : Stems) {
    if (stem.first.size() > LongestWholeRow || stem.second.size() > LongestWholeRow) return false;
  }
  return true;
}

// Only the premise of question 1 and the first row of question 7 end in a blank.
constexpr bool StemBlanksOnlyWhereMeant() {
  for (std::size_t q = 0; q < Stems.size(); ++q) {
    // Indexes 0 and 6 are questions 1 and 7. Second rows may never end in a blank, and an absent
    // one has none.
    const std::size_t meant = q == 0 || q == 6 ? 1 : 0;
    if (TrailingBlanks(Stems[q].first) != meant || TrailingBlanks(Stems[q].second) != 0) return false;
  }
  return true;
}

static_assert(ItemsAreWellFormed());
static_assert(StemBlanksOnlyWhereMeant());
static_assert(StemsFitTheirRows());
// Points go to conclusions, not premises: 24 items at 2 points make 48.
static_assert(Items.size() * LogicItemPoints == LogicMaximum);

constexpr SectionTitle Title{"TESTE DE LOGICA", LightRed, 33};

}  // namespace

// Gives each premise a screen of its own and asks all its conclusions there, one under the other.
// Each answer is scored as soon as it is read, and the points are added to whatever logicScore
// already holds.
void LogicTest(RunState& state, terminal::Console& console) {
  ShowSectionTitle(console, Title);
  for (std::size_t index = 0; index < Stems.size(); ++index) {
    const int question = static_cast<int>(index) + 1;
    const LogicStem& stem = Stems[index];
    console.ClearScreen();
    if (question == 1) terminal::Draw(console, Instruction);
    // Needed on every screen: the instruction and the previous answer both leave another colour
    // behind.
    console.SetTextColor(LightGrey);
    console.WriteLine(stem.first);
    if (!stem.second.empty()) console.WriteLine(stem.second);
    console.WriteLine();
    // Set once for all the conclusions, because the checker puts white back after echoing each
    // answer in yellow.
    console.SetTextColor(White);
    // Goes through the whole table for each premise and passes over the items of other questions,
    // so no start or end index has to be kept in step with the table.
    for (const LogicItem& item : Items) {
      if (item.question != question) continue;
      console.WriteText(item.prompt);
      // Reads the answer on the prompt's own row, then leaves an empty row, which is what
      // separates one conclusion from the next.
      CheckLogicItem(state, console, item.key);
    }
  }
}

}  // namespace mvz::battery
