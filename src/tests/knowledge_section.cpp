// The knowledge section: ten questions, one screen each, answered with the
// capital letter of one of three options.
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

// A question: its stem (placed by its own leading blanks), the empty rows
// between stem and options, the three options and the capital-letter key.
struct KnowledgeQuestion {
  std::string_view stem;
  // Counted on top of the line end that already follows the stem.
  int emptyLinesAfterStem;
  std::array<std::string_view, 3> options;
  // Compared exactly with the typed character, so for the option labelled "a)" only a capital A
  // scores.
  char key;
};

// Asked in this order. The position also matters to the indent tables and to the checks that name
// a question by its index, so moving an entry means moving its numbers there too.
constexpr std::array Questions{
    KnowledgeQuestion{"                     1) A que pais pertence a Groelandia ?", 4,
                      {"                              a) Dinamarca",
                       "                              b) Canada   ",
                       "                              c) Suecia,Noruega,Dinamarca"},
                      'A'},
    KnowledgeQuestion{"              2) Nome do maior reptil voador que ja habitou a Terra.", 3,
                      {"                               a) Pterodactilo ",
                       "                               b) Pterossauro",
                       "                               c) Estegossauro"},
                      'B'},
    KnowledgeQuestion{"                    3) Qual a cidade mais poluida da mundo ", 3,
                      {"                              a) Pittisburg,EUA",
                       "                              b) Liverpool,Inglaterra",
                       "                              c) Cubatao,Brasil"},
                      'C'},
    KnowledgeQuestion{"          4) Onde fica o lago Ness, habitat de um lendario monstro.", 3,
                      {"                                a) Franca",
                       "                                b) Escocia",
                       "                                c) Suecia"},
                      'B'},
    KnowledgeQuestion{"                      5) Qual o maior roedor do mundo ?", 4,
                      {"                                 a) Anta",
                       "                                 b) Capivara",
                       "                                 c) Ratazana"},
                      'B'},
    KnowledgeQuestion{"                        6) Para que serve a vacina BCG ?", 3,
                      {"                                 a) Tuberculose",
                       "                                 b) Variola",
                       "                                 c) Meningite"},
                      'A'},
    // The one stem wider than the screen: it wraps, and "das" takes a row of its own.
    KnowledgeQuestion{"7) Em qual das seguintes frutas se encontra a papaina, que serve para curar feridas", 3,
                      {"                                a) Mamao",
                       "                                b) Melancia",
                       "                                c) Laranja"},
                      'A'},
    KnowledgeQuestion{"           8) Quem desenvolveu a vacina oral para a poliomielite ?", 3,
                      {"                             a) Albert Sabin",
                       "                             b) Jonas Salk",
                       "                             c) Alexander Fleming"},
                      'A'},
    KnowledgeQuestion{"                   9) Nome do causador do mal de Chagas", 3,
                      {"                           a) Trypanossoma cruzi",
                       "                           b) Biomphalaria chagasi",
                       "                           c) Candida albicans"},
                      'A'},
    KnowledgeQuestion{"         10) Qual das sequencias abaixo e composta de numeros primos", 3,
                      {"                               a) 1,2,3,4,5",
                       "                               b) 1,3,5,7,9",
                       "                               c) 1,2,3,5,7"},
                      'C'},
};

// The placement of every question, counted blank by blank.
constexpr std::array StemIndents{21, 14, 20, 10, 22, 24, 0, 11, 19, 9};
// One value per question, shared by its three options, so that their labels stand in one column.
constexpr std::array OptionIndents{30, 31, 30, 32, 33, 33, 32, 29, 27, 31};

// Evaluated while compiling. Both indent tables are read at every question's index, so a question
// added without its indents stops the build.
constexpr bool QuestionsArePlaced() {
  for (std::size_t q = 0; q < Questions.size(); ++q) {
    const KnowledgeQuestion& question = Questions[q];
    if (LeadingBlanks(question.stem) != static_cast<std::size_t>(StemIndents[q])) return false;
    for (std::size_t o = 0; o < question.options.size(); ++o) {
      const std::string_view option = question.options[o];
      if (LeadingBlanks(option) != static_cast<std::size_t>(OptionIndents[q])) return false;
      // Picks the label expected at this position, so the second option must begin with b right
      // after its blanks. This catches options that were swapped or labelled twice.
      if (option[LeadingBlanks(option)] != "abc"[o]) return false;
    }
  }
  return true;
}

// Only stem 3, option 1b and option 2a carry blanks after their words.
constexpr bool TrailingBlanksOnlyWhereMeant() {
  for (std::size_t q = 0; q < Questions.size(); ++q) {
    // Index 2 is question 3, the one stem that ends in a blank.
    if (TrailingBlanks(Questions[q].stem) != (q == 2 ? 1u : 0u)) return false;
    for (std::size_t o = 0; o < 3; ++o) {
      // Three blanks for the second option of question 1, one for the first option of question 2,
      // none elsewhere. Blanks at the end of a literal are easy to lose in an edit, and losing one
      // here fails the build.
      const std::size_t meant = q == 0 && o == 1 ? 3 : q == 1 && o == 0 ? 1 : 0;
      if (TrailingBlanks(Questions[q].options[o]) != meant) return false;
    }
  }
  return true;
}

static_assert(QuestionsArePlaced());
static_assert(TrailingBlanksOnlyWhereMeant());
// Three more than a row of 80 columns, which is what pushes the last three letters onto the next
// row.
static_assert(Questions[6].stem.size() == 83);
// Ten questions at 2 points make 20. Adding a question or changing its points must go with a
// change of the maximum.
static_assert(Questions.size() * KnowledgeItemPoints == KnowledgeMaximum);

// Shares the screen of question 1, above its stem.
constexpr std::array Instruction{
    terminal::Text(Yellow, "Ao selecionar a letra coloque-a "),
    terminal::Line(LightBlue, "MAIUSCULA."),
};

// Ends in a blank so that the typed letter stands apart from the colon.
constexpr std::string_view AnswerPrompt = "Digite a letra : ";

constexpr SectionTitle Title{"TESTE DE CONHECIMENTOS", Green, 29};

// Shows one question and scores it. Nothing is returned: the checker at the end reads the answer
// and adds the points to the state, so everything the candidate needs must be on the screen before
// that call.
void Ask(RunState& state, terminal::Console& console, const KnowledgeQuestion& question,
         bool first) {
  console.ClearScreen();
  // Drawn before the empty rows that every question gets, so it stays apart from the stem.
  if (first) terminal::Draw(console, Instruction);
  for (int i = 0; i < 3; ++i) console.WriteLine();
  // Set for each question, because the checker leaves the colour white after the previous answer.
  console.SetTextColor(Green);
  console.WriteLine(question.stem);
  for (int i = 0; i < question.emptyLinesAfterStem; ++i) console.WriteLine();
  console.SetTextColor(White);
  for (std::string_view option : question.options) console.WriteLine(option);
  console.WriteLine();
  console.WriteLine();
  // Written without a line end, since the answer is typed on the same row.
  console.WriteText(AnswerPrompt);
  CheckKnowledgeItem(state, console, question.key);
}

}  // namespace

// Shows the title once, then asks the questions in table order. Points are only added to the
// score, never reset here, so what the state already holds is kept.
void KnowledgeTest(RunState& state, terminal::Console& console) {
  ShowSectionTitle(console, Title);
  for (std::size_t q = 0; q < Questions.size(); ++q) Ask(state, console, Questions[q], q == 0);
}

}  // namespace mvz::battery
