#include "terminal/way_out.hpp"

#include <signal.h>

#include <array>
#include <utility>

#include "mvz/system/held_lock_file.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/terminal_calls.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal::way_out {
namespace {

enum Change : sig_atomic_t { None, SharedOutput, RawModes, Screen };

struct Undo {
  volatile sig_atomic_t change = None;
  int fd = -1;
  int flags = 0;  // SharedOutput: the status flags before
};

// The only state the way out needs: a signal's last act reaches it.
// Written in full before the depth that counts it, so a signal never sees an
// undo half made.
std::array<Undo, 8> stack;
volatile sig_atomic_t depth = 0;
termios modesBefore{};  // RawModes: the terminal's modes before
int screenOutput = -1;
std::string handBackBytes;

void Push(Change change, int fd, int flags = 0) {
  if (depth >= static_cast<sig_atomic_t>(stack.size())) return;  // never: at most one of each, twice over
  Undo& undo = stack[static_cast<std::size_t>(depth)];
  undo.fd = fd;
  undo.flags = flags;
  undo.change = change;
  depth = depth + 1;
}

void Carry(const Undo& undo) {
  switch (undo.change) {
    case SharedOutput: (void)system::SetStatusFlags(undo.fd, undo.flags); break;
    case RawModes: (void)system::SetTerminalModes(undo.fd, modesBefore); break;
    case Screen: system::WriteOnceAtSignal(undo.fd, handBackBytes); break;
    default: break;
  }
}

bool OnTheStack(Change change) {
  for (sig_atomic_t i = 0; i < depth; ++i) {
    if (stack[static_cast<std::size_t>(i)].change == change) return true;
  }
  return false;
}

// A last act also leaves the colours plain and the cursor shown where the
// program had the keyboard in raw mode but not the screen (it may be in the
// middle of a frame, its cursor hidden).
void UndoAllAsALastAct() {
  const bool plainColoursToo = OnTheStack(RawModes) && !OnTheStack(Screen) && screenOutput >= 0;
  UndoAll();
  if (plainColoursToo) system::WriteOnceAtSignal(screenOutput, ansi::ResetAndShowCursor);
}

}  // namespace

void PushSharedOutput(int fd, int flags) { Push(SharedOutput, fd, flags); }

void PushRawModes(int input, const termios& before) {
  // Raw mode set again (after a stop, or a SIGCONT alone) is the same change.
  if (OnTheStack(RawModes)) return;
  modesBefore = before;
  Push(RawModes, input);
}

void PrepareScreen(int output, std::string handBack) {
  screenOutput = output;
  handBackBytes = std::move(handBack);
}

void NoteScreenTaken(bool taken) {
  if (taken) {
    if (screenOutput >= 0) Push(Screen, screenOutput);
    return;
  }
  for (sig_atomic_t i = 0; i < depth; ++i) {
    if (stack[static_cast<std::size_t>(i)].change == Screen) stack[static_cast<std::size_t>(i)].change = None;
  }
  // What was taken off the top leaves room for the next change.
  while (depth > 0 && stack[static_cast<std::size_t>(depth - 1)].change == None) depth = depth - 1;
}

void UndoAll() {
  while (depth > 0) {
    Undo& top = stack[static_cast<std::size_t>(depth - 1)];
    const Undo taken{top.change, top.fd, top.flags};
    top.change = None;
    depth = depth - 1;
    Carry(taken);
  }
}

void LastActOfSignal(int number) {
  system::RemoveHeldLockFileAtSignal();
  UndoAllAsALastAct();
  system::RaiseSignal(number);  // delivered once the handler returns: the default is in force again
}

void LastActAtExit() {
  system::RemoveHeldLockFileAtSignal();
  UndoAllAsALastAct();
}

}  // namespace mvz::terminal::way_out
