// The terminal the quiz is to run on: one that cannot place the cursor, or
// not the ANSI way, would show its escape sequences as text, and one without
// colours would show what the pauses hide in black; it is refused with a
// line that says why, before anything is drawn or opened.
#include "flow/program.hpp"

#include "mvz/system/message_bytes.hpp"
#include "mvz/system/translation.hpp"

namespace mvz::flow {

std::string TerminalRefusal(const terminal::LearnedTerminal& terminal) {
  // TERM comes from whoever started the program: quoted, never raw.
  const std::string name = "'" + system::QuotedForMessage(terminal.name) + "'";
  std::string why;
  switch (terminal.problem) {
    case terminal::TerminalProblem::None:
      return {};
    case terminal::TerminalProblem::TermUnset:
      why = Translated("TERM is not set");
      break;
    case terminal::TerminalProblem::Unknown:
      // TRANSLATORS: %s is the value of TERM, in quotes.
      why = Formatted(Translated("terminal type %s is unknown to terminfo"), name.c_str());
      break;
    case terminal::TerminalProblem::NoCursorMoves:
      // TRANSLATORS: %s is the value of TERM, in quotes.
      why = Formatted(Translated("terminal type %s cannot place the cursor"), name.c_str());
      break;
    case terminal::TerminalProblem::NoAnsiCursor:
      why = Formatted(Translated("terminal type %s places the cursor otherwise than the ANSI way"), name.c_str());
      break;
    case terminal::TerminalProblem::NoColours:
      why = Formatted(Translated("terminal type %s shows no colours (the quiz hides what is typed at its pauses in "
                                 "black)"),
                      name.c_str());
      break;
  }
  // TRANSLATORS: %s is one of the three texts above: TERM not set, unknown or unable to place the cursor.
  return Formatted(Translated("%s; the quiz needs a terminal that places the cursor and shows colours, such as "
                              "xterm, linux, tmux or screen"),
                   why.c_str());
}

}  // namespace mvz::flow
