// What the run has changed about the terminal and the outputs it shares
// with others, kept in one stack where every way out reaches it: the normal
// end and a run-time error (TerminalSession::Restore), the last act of a
// fatal signal, and exit. Each change is pushed when it is made and undone,
// the latest first, once; what the console undid itself (the screen handed
// back) is taken off. Undoing is async-signal-safe: a fatal signal may come
// at any point, so everything an undo needs is in place before its push.
#pragma once

#include <termios.h>

#include <string>

namespace mvz::terminal::way_out {

// `fd`, an output shared with others, was made non-blocking; `flags` are
// its status flags before. Undone: they are set again.
void PushSharedOutput(int fd, int flags);

// The terminal on `input` was put in raw mode; `before` are its modes
// before. Undone: they are set again.
void PushRawModes(int input, const termios& before);

// Where the screen goes (written without blocking, so that no undo waits on
// it) and the bytes that hand it back (HandBackBytes), set once before the
// screen is ever taken.
void PrepareScreen(int output, std::string handBack);
// The program has taken the output terminal's screen (true): undone, the
// hand-back bytes are written. False: the console has handed it back
// itself, and the undo is taken off.
void NoteScreenTaken(bool taken);

// Undoes every change still on the stack, the latest first.
void UndoAll();

// The last act of a fatal signal (installed once only, SA_RESETHAND): the
// other machines' candidates are not held up by our lock, everything is
// undone, and the signal is raised again for its default action, so that
// whoever sent it sees it.
void LastActOfSignal(int number);

// The same undoing, registered with atexit.
void LastActAtExit();

}  // namespace mvz::terminal::way_out
