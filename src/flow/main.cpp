// Program entry: wires the real terminal, the printer and the data directory
// to the run, and turns the way the run ended into the exit status.
#include <unistd.h>

#include <cstdio>

#include "flow/program.hpp"
#include "terminal/character_set.hpp"
#include "terminal/terminal_session.hpp"

int main() {
  using namespace mvz;
  terminal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO);
  const terminal::CharacterSet characters = terminal::CharacterSetOfLocale();
  terminal::TerminalKeyInput keys(session, STDIN_FILENO, characters);
  terminal::FdOutput screen(STDOUT_FILENO);
  terminal::Console console(keys, screen, characters);
  terminal::Printer printer(terminal::PrinterPathFromEnvironment(), &console);
  RunState state;

  const flow::RunOutcome outcome = flow::RunToTheEnd(state, console, printer, stderr);
  session.Restore();
  if (outcome.endSignal != 0) terminal::TerminalSession::EndBySignal(outcome.endSignal);
  return outcome.exitStatus;
}
