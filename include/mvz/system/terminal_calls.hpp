// The system calls of the terminal layer, each written once: the terminal's
// modes and window size, the reads and writes of the keyboard and the
// screen, a descriptor's status flags, and the signals a terminal program
// answers. Those marked async-signal-safe are what the last acts of a fatal
// signal and of exit are made of.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <span>
#include <string_view>

namespace mvz::system {

// Whether `fd` is a terminal.
bool IsTerminal(int fd);

// The modes of the terminal on `fd`; nothing when it is none.
std::optional<termios> TerminalModesOf(int fd);
// Sets them at once (TCSANOW: keys typed ahead are kept). Async-signal-safe.
bool SetTerminalModes(int fd, const termios& modes);

// The size the terminal on `fd` says its window has; nothing when it is no
// terminal or says 0.
struct TerminalWindow {
  int columns = 0;
  int rows = 0;
};
std::optional<TerminalWindow> TerminalWindowOf(int fd);

// One read of what `fd` has now, up to the size of `into`: as read(2).
ssize_t ReadOnce(int fd, std::span<unsigned char> into);
// One write of `bytes`, as far as `fd` takes them now; what it does not
// take is lost. Async-signal-safe.
void WriteOnceAtSignal(int fd, std::string_view bytes);

// Whether `fd` is open on a regular file.
bool IsRegularFile(int fd);
// The file status flags of a descriptor: StatusFlagsOf and SetStatusFlags
// of system_calls.hpp (async-signal-safe both).

// Signals.
// Whether `number` is ignored now (a program started by nohup, or in the
// background, keeps what it was given).
bool SignalIgnored(int number);
void IgnoreSignal(int number);
void TakeDefaultAction(int number);
// `handler` for `number`, without SA_RESTART (a wait must wake up) and
// blocking nothing more while it runs.
void InstallRecorder(int number, void (*handler)(int));
// `handler` as the last act of a signal that ends the program: once only
// (SA_RESETHAND, the default is in force again when it returns), every
// other signal blocked while it runs.
void InstallLastAct(int number, void (*handler)(int));
// Blocks or lets in `numbers` for the whole program (outside the waits).
void BlockSignals(std::span<const int> numbers);
void UnblockSignals(std::span<const int> numbers);
// Sends `number` to the program itself. Async-signal-safe.
void RaiseSignal(int number);
// Ends the program at once with `status`, running no exit handler.
// Async-signal-safe.
[[noreturn]] void ExitNow(int status);
// Has `last` run when the program ends by returning from main or exit().
void RunAtExit(void (*last)());

}  // namespace mvz::system
