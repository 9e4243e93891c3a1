// Finding the end of a line in a buffer of a data file, the step every reader
// of the register and the ranking takes once per line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace mvz::records {

// The first line feed in [from, end), eight bytes at a time (lines are short,
// so this beats a call of memchr); null if there is none.
inline const char* FindLineFeed(const char* from, const char* end) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  constexpr std::uint64_t Highs = 0x8080808080808080u;
  constexpr std::uint64_t LineFeeds = 0x0A0A0A0A0A0A0A0Au;
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - from >= 8; from += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, from, sizeof word);
      const std::uint64_t match = word ^ LineFeeds;  // zero bytes where a line feed is
      const std::uint64_t found = (match - Ones) & ~match & Highs;
      if (found != 0) return from + std::countr_zero(found) / 8;
    }
  }
  for (; from < end; ++from) {
    if (*from == '\n') return from;
  }
  return nullptr;
}

}  // namespace mvz::records
