/*
 * Appends escape sequences to the caller's string, so that several can be gathered before one
 * write.
 */
#include "terminal/ansi.hpp"

namespace mvz::terminal::ansi {

void AppendMoveCursor(std::string& out, int column, int row) {
  out += CSI;
  // Row goes before column: column 5, row 3 gives "3;5H".
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

void AppendColour(std::string& out, Colour colour) {
  out += CSI;
  out += "0;";
  out += std::to_string(ForegroundOf(colour));
  out += ';';
  out += std::to_string(BlackBackground);
  out += 'm';
}

}  // namespace mvz::terminal::ansi
