// "BRASIL" letter by letter in green and yellow, closing the maker's line on
// the opening and the closing screens.
#pragma once

#include <array>

#include "mvz/terminal/pieces.hpp"

namespace mvz::flow {

inline constexpr std::array BrasilInColours{
    terminal::Text(Colour::Green, "B"),  terminal::Text(Colour::Yellow, "R"),
    terminal::Text(Colour::Green, "A"),  terminal::Text(Colour::Yellow, "S"),
    terminal::Text(Colour::Green, "I"),  terminal::Line(Colour::Yellow, "L"),
};

}  // namespace mvz::flow
