// The few ANSI/VT escape sequences the console uses, named once.
//
//   CSI row;col H    move the cursor (1-based)
//   CSI 2 J          erase the whole display (only where the output is no
//                    terminal: screen_clearing.hpp)
//   CSI 2 K          erase the cursor's row (on the way out, in plain colours)
//   CSI J            erase from the cursor to the end of the display (on the
//                    way out, from row 2)
//   CSI K            erase from the cursor to the end of its row (a window
//                    wider than 80 columns, beyond them)
//   CSI 0;fg;40 m    reset attributes, set the foreground, black background
//   CSI 0 m          reset attributes (on the way out)
//   CSI ? 25 l / h   hide / show the cursor while a frame is painted
//   ESC ( B, SI      ASCII as the character set in use; with CSI 4 l (no
//                    insert), CSI ? 6 l (rows counted from the top) and
//                    CSI r (the whole screen scrolls), the modes the
//                    frames are drawn in, set again whenever the whole
//                    screen is drawn: another program may have changed
//                    them (a stray ESC ( 0 draws letters as lines)
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "mvz/colour.hpp"

namespace mvz::terminal::ansi {

inline constexpr std::string_view CSI = "\x1b[";
inline constexpr std::string_view EraseDisplay = "\x1b[2J";
inline constexpr std::string_view EraseLine = "\x1b[2K";
inline constexpr std::string_view EraseBelow = "\x1b[J";
inline constexpr std::string_view EraseToEndOfLine = "\x1b[K";
inline constexpr std::string_view ResetAttributes = "\x1b[0m";
inline constexpr std::string_view HideCursor = "\x1b[?25l";
inline constexpr std::string_view ShowCursor = "\x1b[?25h";
inline constexpr std::string_view DrawingModes = "\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[r";
// What the terminal is given back with: plain colours and a visible cursor.
inline constexpr std::string_view ResetAndShowCursor = "\x1b[0m\x1b[?25h";
static_assert(ResetAndShowCursor.starts_with(ResetAttributes) && ResetAndShowCursor.ends_with(ShowCursor));
inline constexpr int BlackBackground = 40;

// SGR foreground code of each PC colour, indexed by its PC number. The PC
// order (black, blue, green, cyan, red, ...) is not the ANSI order (black,
// red, green, yellow, blue, ...); the bright half uses the 90-97 codes.
inline constexpr std::array<int, 16> ForegroundCode{
    30, 34, 32, 36, 31, 35, 33, 37,  // black .. light grey
    90, 94, 92, 96, 91, 95, 93, 97,  // dark grey .. white
};

inline int ForegroundOf(Colour colour) {
  return ForegroundCode[static_cast<std::size_t>(colour)];
}

void AppendMoveCursor(std::string& out, int column, int row);
void AppendColour(std::string& out, Colour colour);

}  // namespace mvz::terminal::ansi
