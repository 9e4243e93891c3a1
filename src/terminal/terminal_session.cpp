#include "mvz/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "mvz/system/deadline.hpp"
#include "mvz/system/end_of_text.hpp"
#include "mvz/system/held_lock_file.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/system/wait.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {
namespace {

// How long a lone Esc waits for the rest of an escape sequence. Terminals send
// a special key's bytes together, far quicker than anyone types.
constexpr int EscapeTimeoutMs = 50;

// What the exit and fatal-signal paths need to give the terminal back.
struct Saved {
  bool raw = false;  // raw mode is in force
  volatile sig_atomic_t screenTaken = 0;  // the output terminal's screen is the program's
  int input = -1;
  int output = -1;   // written without blocking: a handler never waits on it
  termios modes{};   // the terminal's modes before we changed them
  std::string handBack;  // HandBackBytes, made before any handler can need them
  // Outputs shared with others that were made non-blocking (they could not
  // be opened anew): their flags before, put back at the end.
  std::array<int, 2> shared{-1, -1};
  std::array<int, 2> sharedFlags{};
};
Saved saved;

// Async-signal-safe: the shared outputs block again, as others expect them to.
void GiveSharedOutputsBack() {
  for (std::size_t i = 0; i < saved.shared.size(); ++i) {
    if (saved.shared[i] < 0) continue;
    fcntl(saved.shared[i], F_SETFL, saved.sharedFlags[i]);
    saved.shared[i] = -1;
  }
}

// `output` (standard output or error, `slot` 0 or 1) opened anew for
// writing without blocking, where a write could block: a description of its
// own, so that the shell's, which the output shares, stays as it was. A
// regular file never keeps a writer waiting (and a descriptor opened anew
// would lose its offset): nothing then. Where it cannot be opened anew (a
// socket, say), the shared description itself is made non-blocking, until
// the program ends.
system::FileHandle NonBlockingCopyOf(int output, std::size_t slot) {
  struct stat status {};
  if (fstat(output, &status) != 0 || S_ISREG(status.st_mode)) return {};
  const std::string self = "/proc/self/fd/" + std::to_string(output);
  system::FileHandle copy(open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (copy.IsOpen()) return copy;
  const int flags = fcntl(output, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return {};
  saved.sharedFlags[slot] = flags;
  if (fcntl(output, F_SETFL, flags | O_NONBLOCK) == 0) saved.shared[slot] = output;
  return {};
}

// Faults: the terminal is given back before the default action ends the
// program (and dumps its core).
constexpr std::array FaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Signals whose default action ends a program: the terminal is given back,
// then the default action is taken, so the sender sees the signal it sent. A
// signal the program was started with ignored stays ignored.
constexpr std::array EndingSignals{SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};

// Async-signal-safe: hand the screen back, put the modes back and show the
// cursor in plain colours, as far as the terminal takes the bytes now (the
// output is written without blocking).
void RestoreFromSignal() {
  // The other machines' candidates are not held up by our lock.
  system::RemoveHeldLockFileAtSignal();
  // The hand-back bytes reset the colours and show the cursor themselves.
  const std::string_view last = saved.screenTaken != 0 ? std::string_view(saved.handBack) : ansi::ResetAndShowCursor;
  const bool handBack = saved.screenTaken != 0;
  saved.screenTaken = 0;
  if (saved.raw) tcsetattr(saved.input, TCSANOW, &saved.modes);
  if (handBack || saved.raw) {
    [[maybe_unused]] const ssize_t ignored = write(saved.output, last.data(), last.size());
  }
  saved.raw = false;
  GiveSharedOutputsBack();
}

// Installed with SA_RESETHAND: the disposition is the default again, and the
// signal raised here is delivered as soon as the handler returns.
void OnEndingSignal(int number) {
  RestoreFromSignal();
  raise(number);
}

void InstallEnding(int number, bool keepIgnored) {
  struct sigaction previous {};
  sigaction(number, nullptr, &previous);
  if (keepIgnored && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(number, &action, nullptr);
}

void RestoreAtExit() { RestoreFromSignal(); }

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : system::WaitSignals) sigaddset(&set, number);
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

TerminalSession::TerminalSession(int input, int output, TerminalTraits traits)
    : input_(input), output_(output), traits_(std::move(traits)) {
  signal(SIGPIPE, SIG_IGN);  // a printer pipe whose reader is gone is a write fault
  signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails, and is a disk write error
  const sigset_t handled = HandledSet();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  for (int number : system::WaitSignals) Install(number, system::RecordWaitSignal);
  // The shared outputs block again at the end, however the program ends.
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  writable_ = NonBlockingCopyOf(output_, 0);
  writableErrors_ = NonBlockingCopyOf(STDERR_FILENO, 1);

  outputIsTerminal_ = isatty(output_) == 1;
  inputIsTerminal_ = isatty(input_) == 1 && tcgetattr(input_, &saved.modes) == 0;
  if (!inputIsTerminal_ && !traits_.ownsScreen) return;
  saved.input = input_;
  saved.output = OutputFd();
  saved.handBack = HandBackBytes(traits_, ScreenRows);
  for (int number : FaultSignals) InstallEnding(number, false);
  for (int number : EndingSignals) InstallEnding(number, true);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) InstallEnding(number, true);
  EnterRawMode();
}

void TerminalSession::NoteScreenTaken(bool taken) { saved.screenTaken = taken ? 1 : 0; }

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
  GiveSharedOutputsBack();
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
  Install(SIGTSTP, system::RecordWaitSignal);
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
      // Keys pasted ahead do not delay a signal: it is taken before the next key.
      if (const auto signalled = system::TakeSignalled()) {
        const WaitEnd end = EndOf(*signalled);
        if (end == WaitEnd::Repaint) session_.TakeModesAgain();
        return Key::Ending(end);
      }
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (closed_) return Key::Ending(WaitEnd::InputClosed);
    const bool escapePending = decoder_.AwaitsRestOfKey() && session_.InputIsTerminal();
    if (beacon_ != nullptr && !escapePending) beacon_->Tell('K');
    std::array<system::Watch, 2> watched{};
    const WaitEnd woken =
        Wait(watched, escapePending ? system::Deadline::In(EscapeTimeoutMs) : system::Deadline::Never());
    switch (woken) {
      case WaitEnd::Ready: ReadSome(); break;
      case WaitEnd::Deadline: decoder_.Flush(keys_); break;
      default: return Key::Ending(woken);  // a signal: the console acts on it
    }
  }
}

WaitEnd TerminalKeyInput::Wait(std::span<system::Watch, 2> watched, system::Deadline deadline) {
  watched[0] = {closed_ ? -1 : input_, POLLIN};
  const WaitEnd woken = EndOf(system::WaitFor(watched, deadline));
  // Continued after a stop: a shell may have changed the modes meanwhile.
  if (woken == WaitEnd::Repaint) session_.TakeModesAgain();
  return woken;
}

std::optional<WaitEnd> TerminalKeyInput::EndAmongKeys() {
  if (std::any_of(keys_.begin(), keys_.end(), [](const Key& key) { return key.end == WaitEnd::Interrupt; })) {
    return WaitEnd::Interrupt;
  }
  for (const WaitEnd taken : {WaitEnd::Suspend, WaitEnd::Repaint}) {
    if (const auto key = std::find(keys_.begin(), keys_.end(), Key::Ending(taken)); key != keys_.end()) {
      keys_.erase(key);
      return taken;
    }
  }
  return std::nullopt;
}

WaitEnd TerminalKeyInput::WaitForDevice(int fd, short events, system::Deadline deadline) {
  if (beacon_ != nullptr && deadline.Endless()) beacon_->Tell('D');
  for (;;) {
    // Ctrl-C typed during the wait ends it, Ctrl-Z suspends, Ctrl-L
    // repaints; other keys wait for their line.
    if (const auto end = EndAmongKeys()) return *end;
    std::array<system::Watch, 2> watched{{{}, {fd, events}}};
    const WaitEnd woken = Wait(watched, deadline);
    if (woken != WaitEnd::Ready) return woken;
    if (!watched[0].ready) return WaitEnd::Ready;
    ReadSome();  // and the device looked at again, after the keys
  }
}

void TerminalKeyInput::ReadSome() {
  std::array<unsigned char, 4096> buffer{};
  const ssize_t count = read(input_, buffer.data(), buffer.size());
  if (count > 0 && beacon_ != nullptr) beacon_->CountRead(static_cast<std::uint64_t>(count));
  if (count > 0) {
    auto length = static_cast<std::size_t>(count);
    // In a pipe or a file a character 26 ends the text, as in the data files
    // (files made on DOS end with one). Only a terminal's Ctrl-Z suspends.
    const void* mark = session_.InputIsTerminal() ? nullptr : std::memchr(buffer.data(), system::EndOfTextMark, length);
    if (mark != nullptr) length = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - buffer.data());
    for (std::size_t i = 0; i < length; ++i) decoder_.Feed(buffer[i], keys_);
    if (mark != nullptr) {
      decoder_.Flush(keys_);
      closed_ = true;
    }
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of the pipe or file, or a terminal that has hung up.
  decoder_.Flush(keys_);
  closed_ = true;
}

bool FdOutput::WaitUntilWritable() {
  for (;;) {
    const WaitEnd end = keys_ != nullptr ? keys_->WaitForDevice(fd_, POLLOUT, system::Deadline::Never())
                                         : EndOf(system::WaitFor(fd_, POLLOUT, system::Deadline::Never()));
    if (end == WaitEnd::Ready) return true;
    // While the run is ending a key or a signal only drops what the output
    // has not taken; without a handler, so does anything but room.
    if (ending_ || !handler_) return false;
    try {
      if (!handler_(end)) return false;
    } catch (...) {
      ending_ = true;
      throw;
    }
  }
}

void FdOutput::Write(std::string_view bytes) {
  if (broken_) return;
  // Counted once written: a wait told afterwards comes after these bytes.
  const bool whole = system::WriteAll(fd_, bytes, std::nullopt, [this] { return WaitUntilWritable(); });
  if (beacon_ != nullptr) beacon_->CountWritten(bytes.size());
  if (whole) return;
  // What the output did not take is dropped, and so is all that follows.
  const int error = errno;
  broken_ = true;
  if (error == EAGAIN || ending_ || std::uncaught_exceptions() > 0 || !handler_) return;
  // A terminal that has gone away fails its writes (EIO) before its
  // hang-up is seen, which signals are let in only while waiting: the
  // hang-up, if it came, is what ends the run.
  if (const auto signalled = system::TakeSignalled()) handler_(EndOf(*signalled));
  throw RunError(ErrorCode::DiskWrite,
                 Formatted(Translated("the screen could not be written: %s"), std::strerror(error)));
}

}  // namespace mvz::terminal
