// Program entry: descriptors 0 to 2 made safe, the language of the messages,
// then the options, before the terminal is touched; then the real terminal,
// the printer and the data directory wired to the run, and the way the run
// ended turned into the exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

#include "flow/command_line.hpp"
#include "flow/program.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/standard_descriptors.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/terminal/character_set.hpp"
#include "mvz/terminal/fd_output.hpp"
#include "mvz/terminal/fresh_line.hpp"
#include "mvz/terminal/terminal_key_input.hpp"
#include "mvz/terminal/terminal_session.hpp"
#include "mvz/terminal/terminal_traits.hpp"
#include "mvz/terminal/wait_beacon.hpp"

int main(int argc, char** argv) {
  using namespace mvz;
  // Before any file is opened: nothing meant for the terminal or for
  // standard error may land in one.
  const auto reopened = system::MakeStandardDescriptorsOpen();
  if (!reopened) return static_cast<int>(ErrorCode::TooManyOpenFiles);
  StartTranslation();
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  // An option's text for a standard output that was closed is an output
  // error, as it is for the tools of the system: a descriptor open for
  // reading only fails every write with "Bad file descriptor", as the closed
  // one did.
  const system::FileHandle readOnly(reopened->output ? system::OpenIn(AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC)
                                                     : -1);
  if (reopened->output && !readOnly.IsOpen()) return static_cast<int>(ErrorCode::TooManyOpenFiles);
  const int optionOutput = reopened->output ? readOnly.Get() : STDOUT_FILENO;
  if (const auto status = flow::HandleCommandLine(arguments, optionOutput, STDERR_FILENO)) return *status;

  // Before the terminal is touched or any file opened.
  terminal::LearnedTerminal terminal = terminal::LearnTerminal(STDOUT_FILENO, std::getenv("TERM"));
  if (const std::string refusal = flow::TerminalRefusal(terminal); !refusal.empty()) {
    system::WriteAll(STDERR_FILENO, terminal::FreshLineBytesFor(STDERR_FILENO) + "mvz: " + refusal + "\n");
    return flow::TerminalUnusable;
  }

  // Outlives the keys and the screen, which tell it of the waits.
  terminal::WaitBeacon beacon = terminal::WaitBeacon::FromEnvironment();
  terminal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO, std::move(terminal.traits));
  const terminal::CharacterSet characters = terminal::CharacterSetOfLocale();
  terminal::TerminalKeyInput keys(session, STDIN_FILENO, characters, terminal::LocaleIsPlainAscii());
  terminal::FdOutput screen(session.OutputFd(), &session, &keys);
  terminal::FdOutput errors(session.ErrorsFd(), nullptr, &keys);
  if (beacon.Told()) {
    keys.TellWaitsTo(&beacon);
    // Only a screen that is a terminal is looked at where the keys come from.
    if (session.OutputIsTerminal()) screen.CountFor(&beacon);
  }
  terminal::Console console(keys, screen, characters);
  console.HandOutputWaits(errors);
  terminal::Printer printer(terminal::PrinterPathFromEnvironment(), &console);
  RunState state;

  const flow::RunOutcome outcome = flow::RunToTheEnd(state, console, printer, errors);
  session.Restore();
  if (outcome.endSignal != 0) terminal::TerminalSession::EndBySignal(outcome.endSignal);
  return outcome.exitStatus;
}
