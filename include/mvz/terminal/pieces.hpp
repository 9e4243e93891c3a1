// Fixed screen texts as data: each piece sets its colour, writes its text and
// ends as many lines as it says. A screen made of pieces reads line by line
// like the screen it draws.
#pragma once

#include <span>
#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::terminal {

struct Piece {
  Colour colour;
  std::string_view text;
  int lineEnds;  // 0: the text only; 1: the text and a line end; n: and n-1 empty lines
};

// A text with no line end (the cursor stays behind it).
constexpr Piece Text(Colour colour, std::string_view text) { return {colour, text, 0}; }
// A text and its line end.
constexpr Piece Line(Colour colour, std::string_view text) { return {colour, text, 1}; }
// `count` empty lines in `colour`.
constexpr Piece EmptyLines(Colour colour, int count) { return {colour, {}, count}; }

// The words a screen's table of pieces is written in, for its file to take
// at once (`using namespace terminal::piece_names;`): the colours by name
// and the three kinds of piece.
namespace piece_names {
using enum Colour;
using terminal::EmptyLines;
using terminal::Line;
using terminal::Text;
}  // namespace piece_names

inline void Draw(Console& console, std::span<const Piece> pieces) {
  for (const Piece& piece : pieces) {
    console.SetTextColor(piece.colour);
    if (piece.lineEnds == 0) {
      console.WriteText(piece.text);
      continue;
    }
    console.WriteLine(piece.text);
    for (int i = 1; i < piece.lineEnds; ++i) console.WriteLine();
  }
}

}  // namespace mvz::terminal
