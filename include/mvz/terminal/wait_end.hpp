// Why a wait ended, wherever the program waited: for a key, for a device (a
// printer), for room in its output, or through a pause. The values of the
// one wait (system::WaitEnd), and the keyboard's own: its input has run dry.
// Acted on in one place, by the console (Console::ActOn).
#pragma once

#include <cstdint>

#include "mvz/system/wait.hpp"

namespace mvz::terminal {

enum class WaitEnd : std::uint8_t {
  Ready,        // what was waited for came: a key, the device, room in the output
  Deadline,     // the time given passed first
  Interrupt,    // Ctrl-C, typed or as SIGINT: Ctrl-Break
  Suspend,      // Ctrl-Z, typed or as SIGTSTP
  Terminate,    // SIGTERM: the program is to end by that signal
  HangUp,       // SIGHUP: the same
  Resize,       // the window changed its size
  Repaint,      // the terminal's picture was lost: resumed after a stop, or Ctrl-L
  InputClosed,  // the keyboard's input has run dry (a pipe or a file at its end, a hung-up terminal)
};

[[nodiscard]] constexpr WaitEnd EndOf(system::WaitEnd end) {
  switch (end) {
    case system::WaitEnd::Ready: return WaitEnd::Ready;
    case system::WaitEnd::Deadline: return WaitEnd::Deadline;
    case system::WaitEnd::Interrupt: return WaitEnd::Interrupt;
    case system::WaitEnd::Suspend: return WaitEnd::Suspend;
    case system::WaitEnd::Terminate: return WaitEnd::Terminate;
    case system::WaitEnd::HangUp: return WaitEnd::HangUp;
    case system::WaitEnd::Resize: return WaitEnd::Resize;
    case system::WaitEnd::Repaint: return WaitEnd::Repaint;
  }
  return WaitEnd::Ready;
}

}  // namespace mvz::terminal
