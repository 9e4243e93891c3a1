// Long work between two waits (a pass over a big data file) asks now and
// then whether the candidate or a signal has asked the program to stop.
#pragma once

#include <functional>

namespace mvz::system {

// Ends the run by throwing when Ctrl-C has been typed or a signal asks the
// program to stop (CtrlBreak, StopSignal); otherwise returns at once. Empty:
// nothing to ask.
using StopCheck = std::function<void()>;

}  // namespace mvz::system
