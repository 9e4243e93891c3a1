// The memory section: seven numbers shown on one screen, then asked for again
// in the same order on the next, each prompt on the row where its number stood.
#include <array>
#include <cstdint>
#include <string_view>

#include "mvz/terminal/pieces.hpp"
#include "mvz/tests/sections.hpp"
#include "tests/answer_checkers.hpp"
#include "tests/section_title.hpp"
#include "tests/text_checks.hpp"

namespace mvz::battery {
namespace {

using namespace terminal::piece_names;

// A number to remember: its line on the study screen, its prompt on the
// recall screen (the answer starts at column 39, under the number) and its key.
struct MemoryItem {
  std::string_view studyLine;
  std::string_view recallPrompt;
  std::int16_t key;
};

constexpr std::array Items{
    MemoryItem{"                                   a) 12 ", "                                   a) ", 12},
    MemoryItem{"                                   b) 5 ", "                                   b) ", 5},
    MemoryItem{"                                   c) 10", "                                   c) ", 10},
    MemoryItem{"                                   d) 27", "                                   d) ", 27},
    MemoryItem{"                                   e) 38", "                                   e) ", 38},
    MemoryItem{"                                   f) 53", "                                   f) ", 53},
    MemoryItem{"                                   g) 97", "                                   g) ", 97},
};

constexpr bool ItemsLineUp() {
  for (const MemoryItem& item : Items) {
    if (LeadingBlanks(item.studyLine) != 35 || item.recallPrompt.size() != 38) return false;
    if (!item.studyLine.starts_with(item.recallPrompt)) return false;
  }
  // The lines of 12 and 5 end in a blank; the others end with their number.
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (TrailingBlanks(Items[i].studyLine) != (i < 2 ? 1u : 0u)) return false;
  }
  return true;
}
static_assert(ItemsLineUp());
static_assert(Items.size() * MemoryItemPoints == MemoryMaximum);

constexpr std::string_view StudyInstruction =
    "1) Leia e grave cada numero na ordem em que se apresenta e depois digite cada ";
static_assert(StudyInstruction.size() == 78);

constexpr std::array StudyHeading{
    Line(LightGrey, StudyInstruction),
    Line(LightGrey, "numero na ordem como se apresenta abaixo.Voce tem 2 minutos para decorar."),
    EmptyLines(LightGrey, 5),
};

constexpr std::array RecallHeading{
    EmptyLines(LightGrey, 3),
    Line(LightCyan, "                      Escreva na ordem que foi apresentada."),
    EmptyLines(LightCyan, 3),
};

constexpr SectionTitle Title{"TESTE DE MEMORIA", Yellow, 32};

// The text speaks of two minutes, but the screen stays until a line is typed.
void ShowStudyScreen(terminal::Console& console) {
  console.ClearScreen();
  terminal::Draw(console, StudyHeading);
  console.SetTextColor(White);
  for (const MemoryItem& item : Items) console.WriteLine(item.studyLine);
  console.PauseHidden();
}

void AskRecall(RunState& state, terminal::Console& console) {
  console.ClearScreen();
  terminal::Draw(console, RecallHeading);
  console.SetTextColor(White);  // the checker keeps it, so answers show in white
  for (const MemoryItem& item : Items) {
    console.WriteText(item.recallPrompt);
    CheckMemoryItem(state, console, item.key);
  }
}

}  // namespace

void MemoryTest(RunState& state, terminal::Console& console) {
  ShowSectionTitle(console, Title);
  ShowStudyScreen(console);
  AskRecall(state, console);
}

}  // namespace mvz::battery
