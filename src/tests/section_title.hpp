// The title screen every section opens with: one coloured title placed on a
// cleared screen, then a wait for a line.
#pragma once

#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::battery {

struct SectionTitle {
  std::string_view text;
  Colour colour;
  int column;  // on row 12
  // Hidden: typed in black. The reasoning section's wait alone is not, and
  // what is typed there shows in the title's colour.
  bool hiddenPause = true;
};

void ShowSectionTitle(terminal::Console& console, const SectionTitle& title);

}  // namespace mvz::battery
