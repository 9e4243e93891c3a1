/*
 * Clears the screen, writes the title in its colour on row 12, then waits there for a line, typed
 * hidden or visibly.
 */
#include "tests/section_title.hpp"

namespace mvz::battery {

void ShowSectionTitle(terminal::Console& console, const SectionTitle& title) {
  constexpr int TitleRow = 12;
  console.ClearScreen();
  console.SetTextColor(title.colour);
  console.MoveCursor(title.column, TitleRow);
  console.WriteLine(title.text);
  if (title.hiddenPause) {
    console.PauseHidden();
  } else {
    console.ReadLetterLine();
  }
}

}  // namespace mvz::battery
