#include "mvz/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <signal.h>

#include <array>
#include <string>
#include <utility>

#include "mvz/system/deadline.hpp"
#include "mvz/system/end_of_text.hpp"
#include "mvz/system/held_lock_file.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/terminal_calls.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/system/wait.hpp"
#include "terminal/ansi.hpp"
#include "terminal/way_out.hpp"

namespace mvz::terminal {
namespace {

// Faults: the terminal is given back before the default action ends the
// program (and dumps its core).
constexpr std::array FaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Signals whose default action ends a program: the terminal is given back,
// then the default action is taken, so the sender sees the signal it sent. A
// signal the program was started with ignored stays ignored.
constexpr std::array EndingSignals{SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};

// `output` (standard output or error) opened anew for writing without
// blocking, where a write could block: a description of its own, so that
// the shell's, which the output shares, stays as it was. A regular file
// never keeps a writer waiting (and a descriptor opened anew would lose its
// offset): nothing then. Where it cannot be opened anew (a socket, say), the
// shared description itself is made non-blocking, until the way out.
system::FileHandle NonBlockingCopyOf(int output) {
  if (system::StatusFlagsOf(output) < 0 || system::IsRegularFile(output)) return {};
  system::FileHandle copy(system::OpenThroughProc(output, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (copy.IsOpen()) return copy;
  const int flags = system::StatusFlagsOf(output);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return {};
  if (system::SetStatusFlags(output, flags | O_NONBLOCK)) way_out::PushSharedOutput(output, flags);
  return {};
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void InstallUnlessIgnored(int number, void (*handler)(int)) {
  if (!system::SignalIgnored(number)) system::InstallRecorder(number, handler);
}

void InstallLastAct(int number, bool keepIgnored) {
  if (keepIgnored && system::SignalIgnored(number)) return;
  system::InstallLastAct(number, way_out::LastActOfSignal);
}

}  // namespace

TerminalSession::TerminalSession(int input, int output, TerminalTraits traits)
    : input_(input), output_(output), traits_(std::move(traits)) {
  system::IgnoreSignal(SIGPIPE);  // a printer pipe whose reader is gone is a write fault
  system::IgnoreSignal(SIGXFSZ);  // a write past the file-size limit fails, and is a disk write error
  system::BlockSignals(system::WaitSignals);
  for (int number : system::WaitSignals) InstallUnlessIgnored(number, system::RecordWaitSignal);
  // Whatever is still on the way out's stack is undone at exit too.
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    system::RunAtExit(way_out::LastActAtExit);
    atExitRegistered = true;
  }
  writable_ = NonBlockingCopyOf(output_);
  writableErrors_ = NonBlockingCopyOf(STDERR_FILENO);

  outputIsTerminal_ = system::IsTerminal(output_);
  if (system::IsTerminal(input_)) {
    if (const auto modes = system::TerminalModesOf(input_)) {
      modes_ = *modes;
      inputIsTerminal_ = true;
    }
  }
  if (!inputIsTerminal_ && !traits_.ownsScreen) return;
  way_out::PrepareScreen(OutputFd(), HandBackBytes(traits_));
  for (int number : FaultSignals) InstallLastAct(number, false);
  for (int number : EndingSignals) InstallLastAct(number, true);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) InstallLastAct(number, true);
  EnterRawMode();
}

void TerminalSession::NoteScreenTaken(bool taken) { way_out::NoteScreenTaken(taken); }

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::EnterRawMode() {
  if (!inputIsTerminal_) return;
  termios raw = modes_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT  // a break is not Ctrl-C
                                        | ICRNL  // Enter arrives as CR; we read both CR and LF
                                        | INPCK | ISTRIP  // keep all 8 bits, for UTF-8
                                        | IXON);  // Ctrl-S and Ctrl-Q do not freeze the screen
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO      // the line editor echoes, in colour
                                        | ICANON  // bytes as they are typed, not lines
                                        | IEXTEN  // no Ctrl-V quoting
                                        | ISIG);  // Ctrl-C and Ctrl-Z come to us as keys
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Pushed first: a signal between the two finds the modes to put back.
  way_out::PushRawModes(input_, modes_);
  (void)system::SetTerminalModes(input_, raw);
}

void TerminalSession::TakeSharedOutputsAgain() {
  if (!writable_.IsOpen()) (void)NonBlockingCopyOf(output_);
  if (!writableErrors_.IsOpen()) (void)NonBlockingCopyOf(STDERR_FILENO);
}

void TerminalSession::Restore() { way_out::UndoAll(); }

void TerminalSession::Suspend() {
  Restore();
  constexpr std::array stop{SIGTSTP};
  system::TakeDefaultAction(SIGTSTP);
  system::RaiseSignal(SIGTSTP);  // pending until let in just below
  system::UnblockSignals(stop);
  // ... stopped here until `fg` ...
  system::BlockSignals(stop);
  InstallUnlessIgnored(SIGTSTP, system::RecordWaitSignal);
  TakeSharedOutputsAgain();
  EnterRawMode();
}

void TerminalSession::EndBySignal(int number) {
  const std::array ending{number};
  system::TakeDefaultAction(number);
  system::RaiseSignal(number);
  system::UnblockSignals(ending);
  system::ExitNow(128 + number);  // not reached: the signal ends the process
}

}  // namespace mvz::terminal
