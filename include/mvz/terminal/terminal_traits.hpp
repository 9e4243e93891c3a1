// What the terminal on the program's output can do, learned once at start-up
// from the terminfo database (Debian's libtinfo), the way every full-screen
// program learns it. The screens are still drawn with the few ANSI sequences
// of ansi.hpp; terminfo only says whether the terminal can be driven at all
// and how to enter and leave its alternate screen (how a terminal is
// cleared: screen_clearing.hpp).
#pragma once

#include <string>

namespace mvz::terminal {

struct TerminalTraits {
  // The output is a terminal: the program takes its whole screen for the run
  // and hands it back blank, so no candidate's screen stays behind.
  bool ownsScreen = false;
  // terminfo "smcup" and "rmcup", without padding; empty where the terminal
  // has no alternate screen (the Linux console).
  std::string enterAlternateScreen;
  std::string leaveAlternateScreen;
};

// Why a terminal cannot show the quiz.
enum class TerminalProblem {
  None,
  TermUnset,       // TERM is not set, or empty
  Unknown,         // no terminfo entry for TERM
  NoCursorMoves,   // the entry has no cursor addressing (TERM=dumb)
  NoAnsiCursor,    // it places the cursor otherwise than CSI row;col H (vt52)
  NoColours,       // it lists fewer than the 8 colours (vt100, vt220, xterm-mono)
};

struct LearnedTerminal {
  TerminalTraits traits;
  TerminalProblem problem = TerminalProblem::None;
  std::string name;  // TERM as it was set, for the message
};

// The traits of the terminal on `fd` named by `term` (the value of TERM, or
// null). Output that is not a terminal (a pipe, a file) is written as it
// always was and needs nothing of TERM.
LearnedTerminal LearnTerminal(int fd, const char* term);

// What every terminal gets when the program hands its screen back, on every
// way out alike: the colours reset, the cursor shown, the whole window
// blanked in the terminal's own colours with the cursor at the top left,
// then the alternate screen left. Where the terminal has one, it shows again
// what was there before the program; where it has none (or ignores it) the
// screen is blank. The same bytes for a window of any size, so that the last
// act of a fatal signal, which cannot ask the size, blanks as much as the
// normal end: row 1 is erased on its own and the rest from row 2 down, never
// the display from the top left at once, which terminals that save an
// erased display in their scrollback (GNU screen, tmux's "scroll-on-clear")
// would save the candidate's screen from.
std::string HandBackBytes(const TerminalTraits& traits);

}  // namespace mvz::terminal
