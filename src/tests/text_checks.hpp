// Compile-time measures of the question texts, so that a lost or extra blank
// in a bank is caught by the build rather than by a candidate.
#pragma once

#include <cstddef>
#include <string_view>

namespace mvz::battery {

constexpr std::size_t LeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? text.size() : first;
}

constexpr std::size_t TrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.size() : text.size() - 1 - last;
}

// A line written with WriteLine that reaches column 80 would wrap and leave an
// extra empty row, so whole-row texts must stay shorter.
inline constexpr std::size_t LongestWholeRow = 79;

}  // namespace mvz::battery
