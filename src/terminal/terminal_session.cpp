#include "terminal/terminal_session.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "mvz/run_error.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {
namespace {

// How long a lone Esc waits for the rest of an escape sequence. Terminals send
// a special key's bytes together, far quicker than anyone types.
constexpr int EscapeTimeoutMs = 50;

// What the signal handlers record; the program acts on it at its next wait.
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t suspendPending = 0;
volatile sig_atomic_t repaintPending = 0;
volatile sig_atomic_t stopSignal = 0;

// What the exit and fatal-signal paths need to give the terminal back.
struct Saved {
  bool raw = false;  // raw mode is in force
  int input = -1;
  int output = -1;
  termios modes{};   // the terminal's modes before we changed them
};
Saved saved;

constexpr std::array HandledSignals{SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array FatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
std::array<struct sigaction, FatalSignals.size()> previousFatal{};

void RecordSignal(int number) {
  switch (number) {
    case SIGINT: interruptPending = 1; break;
    case SIGTSTP: suspendPending = 1; break;
    case SIGCONT:
    case SIGWINCH: repaintPending = 1; break;
    default: stopSignal = number; break;  // SIGTERM, SIGHUP
  }
}

// Async-signal-safe: put the modes back and show the cursor in plain colours.
void RestoreFromSignal() {
  if (!saved.raw) return;
  tcsetattr(saved.input, TCSANOW, &saved.modes);
  [[maybe_unused]] const ssize_t ignored =
      write(saved.output, ansi::ResetAndShowCursor.data(), ansi::ResetAndShowCursor.size());
  saved.raw = false;
}

void OnFatalSignal(int number) {
  RestoreFromSignal();
  for (std::size_t i = 0; i < FatalSignals.size(); ++i) {
    if (FatalSignals[i] == number) sigaction(number, &previousFatal[i], nullptr);
  }
  raise(number);
}

void RestoreAtExit() { RestoreFromSignal(); }

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : HandledSignals) sigaddset(&set, number);
  return set;
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void Install(int number, void (*handler)(int)) {
  struct sigaction previous {};
  sigaction(number, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait must wake up
  sigaction(number, &action, nullptr);
}

}  // namespace

TerminalSession::TerminalSession(int input, int output) : input_(input), output_(output) {
  signal(SIGPIPE, SIG_IGN);  // a printer pipe whose reader is gone is a write fault
  const sigset_t handled = HandledSet();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  for (int number : HandledSignals) Install(number, RecordSignal);

  inputIsTerminal_ = isatty(input_) == 1;
  if (inputIsTerminal_ && tcgetattr(input_, &saved.modes) == 0) {
    saved.input = input_;
    saved.output = output_;
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(RestoreAtExit);
      atExitRegistered = true;
    }
    for (std::size_t i = 0; i < FatalSignals.size(); ++i) {
      struct sigaction action {};
      action.sa_handler = OnFatalSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      sigaction(FatalSignals[i], &action, &previousFatal[i]);
    }
    EnterRawMode();
  } else {
    inputIsTerminal_ = false;
  }
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::EnterRawMode() {
  if (!inputIsTerminal_) return;
  termios raw = saved.modes;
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
  // TCSANOW: keys typed ahead of the first screen are kept, not flushed.
  if (tcsetattr(input_, TCSANOW, &raw) == 0) saved.raw = true;
}

void TerminalSession::Restore() {
  if (saved.raw) {
    tcsetattr(input_, TCSANOW, &saved.modes);
    saved.raw = false;
  }
}

TerminalSession::WaitResult TerminalSession::Wait(int timeoutMs) {
  sigset_t open;
  sigprocmask(SIG_SETMASK, nullptr, &open);
  for (int number : HandledSignals) sigdelset(&open, number);
  for (;;) {
    if (stopSignal != 0) return {Wake::Stop, stopSignal};
    if (interruptPending != 0) {
      interruptPending = 0;
      return {Wake::Interrupt};
    }
    if (suspendPending != 0) {
      suspendPending = 0;
      return {Wake::Suspend};
    }
    if (repaintPending != 0) {
      repaintPending = 0;
      EnterRawMode();  // a shell may have changed the modes while we were stopped
      return {Wake::Repaint};
    }
    pollfd watched{input_, POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    const int ready = ppoll(&watched, 1, timeoutMs < 0 ? nullptr : &limit, &open);
    if (ready > 0) return {Wake::Input};
    if (ready == 0) return {Wake::Timeout};
    if (errno != EINTR) return {Wake::Input};  // let the read report the trouble
  }
}

void TerminalSession::Suspend() {
  Restore();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);  // pending until unblocked just below
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // ... stopped here until `fg` ...
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  Install(SIGTSTP, RecordSignal);
  EnterRawMode();
}

void TerminalSession::EndBySignal(int number) {
  signal(number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  raise(number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::_Exit(128 + number);  // not reached: the signal ends the process
}

Key TerminalKeyInput::NextKey() {
  for (;;) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (closed_) return Key{KeyKind::InputClosed};
    const bool escapePending = decoder_.AwaitsEscapeSequence() && session_.InputIsTerminal();
    const auto woken = session_.Wait(escapePending ? EscapeTimeoutMs : -1);
    switch (woken.wake) {
      case TerminalSession::Wake::Input: ReadSome(); break;
      case TerminalSession::Wake::Timeout: decoder_.Flush(keys_); break;
      case TerminalSession::Wake::Interrupt: return Key{KeyKind::Interrupt};
      case TerminalSession::Wake::Suspend: return Key{KeyKind::Suspend};
      case TerminalSession::Wake::Repaint: return Key{KeyKind::Repaint};
      case TerminalSession::Wake::Stop: throw StopSignal(woken.signal);
    }
  }
}

void TerminalKeyInput::ReadSome() {
  std::array<unsigned char, 4096> buffer{};
  const ssize_t count = read(input_, buffer.data(), buffer.size());
  if (count > 0) {
    for (ssize_t i = 0; i < count; ++i) decoder_.Feed(buffer[static_cast<std::size_t>(i)], keys_);
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of the pipe or file, or a terminal that has hung up.
  decoder_.Flush(keys_);
  closed_ = true;
}

void FdOutput::Write(std::string_view bytes) {
  while (!broken_ && !bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd watched{fd_, POLLOUT, 0};
      poll(&watched, 1, -1);
    } else if (!(written < 0 && errno == EINTR)) {
      broken_ = true;
    }
  }
}

}  // namespace mvz::terminal
