/*
 * Wraps the POSIX calls for terminals, descriptors, signals and process exit in small functions.
 * Queries turn a failed call into an empty optional or false, so callers need no errno to see the
 * failure. Nothing is stored here: terminal modes are handed to the caller, and signal
 * dispositions and masks live in the process itself.
 */
#include "mvz/system/terminal_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace mvz::system {
namespace {

sigset_t SetOf(std::span<const int> numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : numbers) sigaddset(&set, number);
  return set;
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::optional<termios> TerminalModesOf(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return std::nullopt;
  return modes;
}

bool SetTerminalModes(int fd, const termios& modes) { return tcsetattr(fd, TCSANOW, &modes) == 0; }

std::optional<TerminalWindow> TerminalWindowOf(int fd) {
  winsize size{};
  // A terminal may answer with zeros when it does not know its size, so 80 columns by 0 rows
  // counts as no size.
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return TerminalWindow{size.ws_col, size.ws_row};
}

ssize_t ReadOnce(int fd, std::span<unsigned char> into) { return read(fd, into.data(), into.size()); }

void WriteOnceAtSignal(int fd, std::string_view bytes) {
  [[maybe_unused]] const ssize_t ignored = write(fd, bytes.data(), bytes.size());
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool SignalIgnored(int number) {
  struct sigaction previous {};
  return sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

void IgnoreSignal(int number) { signal(number, SIG_IGN); }

void TakeDefaultAction(int number) { signal(number, SIG_DFL); }

void InstallRecorder(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART, a blocking read() that the handler interrupts fails with EINTR and gives
  // control back to its caller.
  action.sa_flags = 0;
  sigaction(number, &action, nullptr);
}

void InstallLastAct(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  // SA_RESETHAND restores the default action on entry, and the full mask holds signals back
  // meanwhile, so the same signal raised inside the handler takes its default action once the
  // handler returns.
  action.sa_flags = SA_RESETHAND;
  sigaction(number, &action, nullptr);
}

void BlockSignals(std::span<const int> numbers) {
  const sigset_t set = SetOf(numbers);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void UnblockSignals(std::span<const int> numbers) {
  const sigset_t set = SetOf(numbers);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void RaiseSignal(int number) { raise(number); }

// Runs neither the functions given to RunAtExit nor static destructors.
void ExitNow(int status) { std::_Exit(status); }

void RunAtExit(void (*last)()) { std::atexit(last); }

}  // namespace mvz::system
