// How the program blanks a terminal. Erasing the whole display (CSI 2 J) is
// one short sequence, but GNU screen moves what it erases into the window's
// history, and so does tmux (its "scroll-on-clear") where no alternate
// screen is in force: the Linux console's entry has none, and GNU screen
// ignores the one its entries name unless "altscreen on" is set. Nothing
// tells the program whether a multiplexer honours the alternate screen, and a
// TERM set by hand (xterm-256color inside GNU screen) may claim an erase in
// the background colour ("bce") that the multiplexer does not do. So on a
// terminal the quiz's 80x25 cells are always painted, black, never erased
// together; only output that is no terminal (a pipe, a file) gets the one
// erase of the display.
#pragma once

#include <string>

#include "mvz/terminal/terminal_traits.hpp"
#include "mvz/terminal/window_size.hpp"

namespace mvz::terminal {

// Whether a clear may erase the whole display at once.
[[nodiscard]] inline bool MayEraseDisplay(const TerminalTraits& traits) { return !traits.ownsScreen; }

// The bytes that erase what a `window` larger than the quiz's 80x25 has
// beyond them (the columns right of 80, the rows below 25), row by row and in
// the colours in force: an erase of part of a row goes into no history. The
// cursor is left somewhere in that part. Nothing for a window of 80x25 or less.
[[nodiscard]] std::string EraseBeyondTheScreen(WindowSize window);

}  // namespace mvz::terminal
