#include "mvz/terminal/terminal_traits.hpp"

#include <cstdint>
#include <string_view>

#include "mvz/system/terminal_calls.hpp"
#include "terminal/ansi.hpp"

// term.h defines a macro for every capability name (columns, lines, ...):
// it comes last, and this file names none of them.
#include <term.h>

namespace mvz::terminal {
namespace {

// A capability string without its padding ("$<5>", "$<2*/>"): the delays are
// for terminals of long ago, and nothing here sends them through tputs.
std::string WithoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i, 2) == "$<") {
      const std::size_t end = capability.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

// A string capability of the loaded entry, "" when it has none (tigetstr
// answers null, or -1 for a name that is no string capability).
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return {};
  return WithoutPadding(value);
}

// Whether the loaded entry's "cup" moves the cursor as ansi.hpp does: the
// sequence it gives for row 5, column 10 is CSI 5;10 H.
bool PlacesTheCursorTheAnsiWay() {
  char* const cup = tigetstr("cup");
  if (cup == nullptr || reinterpret_cast<std::intptr_t>(cup) == -1) return false;
  const char* const moved = tiparm(cup, 4, 9);  // 0-based
  if (moved == nullptr) return false;
  std::string expected;
  ansi::AppendMoveCursor(expected, 10, 5);
  return WithoutPadding(moved) == expected;
}

}  // namespace

LearnedTerminal LearnTerminal(int fd, const char* term) {
  LearnedTerminal learned;
  if (!system::IsTerminal(fd)) return learned;
  learned.traits.ownsScreen = true;
  if (term == nullptr || *term == '\0') {
    learned.problem = TerminalProblem::TermUnset;
    return learned;
  }
  learned.name = term;
  int status = 0;
  if (setupterm(term, fd, &status) != 0 || status != 1) {  // 0 is OK
    learned.problem = TerminalProblem::Unknown;
    return learned;
  }
  // The screens are drawn with ANSI sequences and colours (what is typed at
  // the pauses is hidden by colour 0): an entry that places the cursor some
  // other way, or shows no colours, cannot show the quiz.
  const std::string cup = StringCapability("cup");
  if (cup.empty()) {
    learned.problem = TerminalProblem::NoCursorMoves;
  } else if (!PlacesTheCursorTheAnsiWay()) {
    learned.problem = TerminalProblem::NoAnsiCursor;
  } else if (tigetnum("colors") < 8) {  // -1 or -2: no colours listed
    learned.problem = TerminalProblem::NoColours;
  } else {
    learned.traits.enterAlternateScreen = StringCapability("smcup");
    learned.traits.leaveAlternateScreen = StringCapability("rmcup");
  }
  del_curterm(cur_term);
  return learned;
}

std::string HandBackBytes(const TerminalTraits& traits) {
  std::string out(ansi::ResetAndShowCursor);
  ansi::AppendMoveCursor(out, 1, 2);
  out += ansi::EraseBelow;
  ansi::AppendMoveCursor(out, 1, 1);
  out += ansi::EraseLine;
  out += traits.leaveAlternateScreen;
  return out;
}

}  // namespace mvz::terminal
