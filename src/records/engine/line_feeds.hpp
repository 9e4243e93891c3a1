// Finding the line ends of a window, the step every reader of the register
// and the ranking takes once per line: the line feeds of 64 bytes are found
// at once, as a mask, and handed out one after the other (lines are 10 to 40
// bytes long, so one mask serves several lines).
#pragma once

#include "inside.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mvz::records::engine {

// Bit i set where p[i] is a line feed, for the 64 bytes from `p`.
inline std::uint64_t LineFeedMask(const char* p) {
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto found = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
    mask |= static_cast<std::uint64_t>(found) << (16 * i);
  }
  return mask;
#else
  // Eight bytes at a time: a byte's high bit is set exactly where it was a
  // line feed, and the eight high bits are gathered into one byte.
  constexpr std::uint64_t LineFeeds = 0x0A0A0A0A0A0A0A0Au;
  constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t Gather = 0x0102040810204080u;
  std::uint64_t mask = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + 8 * i, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t x = word ^ LineFeeds;  // zero bytes where the line feeds are
    const std::uint64_t highs = ~(((x & Lows) + Lows) | x) & ~Lows;
    mask |= (((highs >> 7) * Gather) >> 56) << (8 * i);
  }
  return mask;
#endif
}

// The line feeds of [begin, end), asked for in increasing order of where the
// search starts.
class LineFeedFinder {
 public:
  void Reset(const char* begin, const char* end) {
    end_ = end;
    block_ = begin;
    mask_ = 0;
    blockEnd_ = begin;
  }

  // The first line feed in [from, end), or null.
  const char* From(const char* from) {
    for (;;) {
      if (from >= block_ && from < blockEnd_) {
        const auto skip = static_cast<unsigned>(from - block_);
        const std::uint64_t left = mask_ & (~std::uint64_t{0} << skip);
        if (left != 0) return block_ + std::countr_zero(left);
        from = blockEnd_;
      }
      // Fewer than 64 bytes are left: a byte at a time.
      if (end_ - from < 64) {
        return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end_ - from)));
      }
      block_ = from;
      blockEnd_ = from + 64;
      mask_ = LineFeedMask(from);
    }
  }

 private:
  const char* end_ = nullptr;
  const char* block_ = nullptr;     // the 64 bytes the mask is of
  const char* blockEnd_ = nullptr;
  std::uint64_t mask_ = 0;
};

}  // namespace mvz::records::engine
