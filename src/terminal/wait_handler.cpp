// What the run does when a wait ends: the one place that decides it, for
// every wait of the program (a line, the printer, the lock, the register's
// end, room in the output).
#include <signal.h>

#include <exception>

#include "mvz/system/run_error.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::terminal {
namespace {

// The end of the keyboard input (Ctrl-D, the end of a script), at a line or
// while the window is too small.
RunError InputEnded(SourcePlace where = SourcePlace::Here()) {
  return RunError(ErrorCode::DiskRead,
                  Translated("the keyboard input ended before the quiz did; every answer is a line ended "
                             "with Enter"),
                  where);
}

}  // namespace

bool Console::ActOn(WaitEnd end, WaitPlace place) {
  // Once the run is ending (or a failure is on its way to end it), nothing
  // ends it once more: the wait gives up what it waited for.
  const bool ending = ending_ || std::uncaught_exceptions() > 0;
  switch (end) {
    case WaitEnd::Ready:
    case WaitEnd::Deadline:
      return true;
    case WaitEnd::Interrupt:
      if (ending) return false;
      throw CtrlBreak{};
    case WaitEnd::Terminate:
    case WaitEnd::HangUp:
      if (ending) return false;
      throw StopSignal(end == WaitEnd::HangUp ? SIGHUP : SIGTERM);
    case WaitEnd::InputClosed:
      // Only a line needs the keyboard; any other wait goes on without it.
      if (place == WaitPlace::Line) throw InputEnded();
      return true;
    case WaitEnd::Suspend:
    case WaitEnd::Resize:
    case WaitEnd::Repaint:
      if (place == WaitPlace::Output) {
        // Amid a frame: for the next wait, once the frame is out.
        system::AskForWaitEnd(end == WaitEnd::Suspend  ? system::WaitEnd::Suspend
                              : end == WaitEnd::Resize ? system::WaitEnd::Resize
                                                       : system::WaitEnd::Repaint);
        return true;
      }
      if (end == WaitEnd::Suspend) {
        HandOver();
        keys_.Suspend();
      }
      renderer_.Invalidate();
      PlaceNoticeOnTheLastRow();
      return true;
  }
  return true;
}

}  // namespace mvz::terminal
