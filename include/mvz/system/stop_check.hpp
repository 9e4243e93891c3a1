// Long work between two waits (a pass over a big data file) asks now and
// then whether the candidate or a signal has asked the program to stop; a
// short pause in it (a lock another holds, a line another is still writing)
// is spent where a key or a signal ends it.
#pragma once

#include <functional>

namespace mvz::system {

// Ends the run by throwing when Ctrl-C has been typed or a signal asks the
// program to stop (CtrlBreak, StopSignal); otherwise returns at once. Empty:
// nothing to ask.
using StopCheck = std::function<void()>;

// Waits `pauseMs` milliseconds in the caller's wait, which acts on Ctrl-C
// and the signals as a key wait does (and may end the run by throwing).
using Pause = std::function<void(int pauseMs)>;

// `pause`, or where there is none the one wait alone, which leaves whatever
// ended it early for the next wait to report.
void PauseFor(const Pause& pause, int pauseMs);

}  // namespace mvz::system
