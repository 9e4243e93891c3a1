// Why a wait ended, wherever the program waited: for a key, for a device (a
// printer), for room in its output, or through a pause. One reason, handled
// in one place by the console (Console::AfterWait).
#pragma once

#include <cstdint>

namespace mvz::terminal {

enum class WaitEnd : std::uint8_t {
  Ready,        // what was waited for came: a key, the device, room in the output
  Timeout,      // the time given passed first
  Interrupt,    // Ctrl-C, typed or as SIGINT: Ctrl-Break
  Suspend,      // Ctrl-Z, typed or as SIGTSTP
  Repaint,      // the terminal's picture was lost: resumed after a stop, resized, or Ctrl-L
  InputClosed,  // the keyboard's input has run dry (a pipe or a file at its end, a hung-up terminal)
  Stop,         // SIGTERM or SIGHUP: the program is to end by that signal
};

}  // namespace mvz::terminal
