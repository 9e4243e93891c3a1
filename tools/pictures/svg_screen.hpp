// A terminal screen as an SVG picture: the 80x25 character grid in the PC's
// colours on black.
#pragma once

#include <string>

#include "vt_screen.hpp"

namespace mvz::pictures {

std::string ScreenToSvg(const testing::VtScreen& screen, const std::string& title);

}  // namespace mvz::pictures
