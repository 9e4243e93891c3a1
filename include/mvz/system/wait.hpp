// The one way the program waits: for the descriptors a caller names, for a
// deadline, and for the signals a run answers, which are let in only here
// (they stay blocked everywhere else, so that no file update is cut short).
// What ended the wait is one value; what the run then does is decided in one
// place above (terminal::Console::ActOn).
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "mvz/system/deadline.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::system {

enum class WaitEnd : std::uint8_t {
  Ready,      // a descriptor named is ready (or its wait failed: its own call then says why)
  Deadline,   // the deadline passed first
  Interrupt,  // SIGINT: Ctrl-Break
  Suspend,    // SIGTSTP: stop until continued
  Terminate,  // SIGTERM: end the run by that signal
  HangUp,     // SIGHUP: the same
  Resize,     // SIGWINCH: the window changed its size
  Repaint,    // SIGCONT: continued after a stop, the picture may be gone
};

// The signals a wait answers. Whoever owns the run blocks them and installs
// RecordWaitSignal as their handler; a run that does neither simply never
// sees them end a wait.
inline constexpr std::array WaitSignals{SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};

// The handler of WaitSignals: only records, for the next wait to report.
void RecordWaitSignal(int number);

// Has the next wait report `end` at once (a Suspend or a Repaint seen where
// it could not be acted on).
void AskForWaitEnd(WaitEnd end);

// A signal that has arrived (recorded, or still pending in the kernel) but
// not yet been reported, taken without waiting, most urgent first. Terminate
// and HangUp stay recorded: every later wait reports them again.
std::optional<WaitEnd> TakeSignalled();

// One descriptor to watch, for the poll `events`; `ready` says afterwards
// whether it was (fd -1 is never ready, as for poll).
struct Watch {
  int fd = -1;
  short events = 0;
  bool ready = false;
};

// Waits until one of `watches` is ready, `deadline` passes or a signal of
// WaitSignals arrives, whichever comes first. A signal recorded before the
// call ends it at once.
WaitEnd WaitFor(std::span<Watch> watches, Deadline deadline);

// One descriptor, or none (fd -1: only the deadline and the signals).
inline WaitEnd WaitFor(int fd, short events, Deadline deadline) {
  std::array<Watch, 1> one{{{fd, events}}};
  return WaitFor(one, deadline);
}

}  // namespace mvz::system
