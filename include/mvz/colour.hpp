// The 16 foreground colours of the PC text palette, by their PC numbers.
#pragma once

#include <cstdint>

namespace mvz {

// The background is always black; only the foreground changes.
enum class Colour : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

}  // namespace mvz
