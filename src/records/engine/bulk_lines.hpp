// The bulk reader's loop (first_numbers.hpp), for each form of the line-feed
// mask. It is a class template of that form, so that each form's file makes
// its own copy, compiled for its own instruction set: the AVX2 file includes
// this under its target, after everything else, and no code of another file
// is built for AVX2.
#pragma once

#include "inside.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/first_numbers.hpp"
#include "mvz/system/number_syntax.hpp"

namespace mvz::records::engine {

// `Mask`()(p) gives bit i set where p[i] is a line feed, for the 64 bytes
// from p.
template <typename Mask>
struct BulkReading {
  // Counts the usual lines from `from` on (BulkCounter).
  static const char* Count(const char* from, const char* startsEnd, const char* dataEnd, std::uint64_t* counts,
                           BulkLines& taken);

  // The eight bytes at `p`, the first in the lowest bits.
  static std::uint64_t EightBytes(const char* p) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    return bytes;
  }

  // The value of the `n` (1 to 8) decimal digits whose values are the low
  // `n` bytes of `digits`, the first lowest: moved up so that the bytes
  // below them are leading zeros, then joined two, four and eight at a time.
  static std::uint32_t DigitsValue(std::uint64_t digits, unsigned n) {
    std::uint64_t v = digits << (8 * (8 - n));
    v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
  }
};

template <typename Mask>
const char* BulkReading<Mask>::Count(const char* from, const char* startsEnd, const char* dataEnd,
                                     std::uint64_t* counts, BulkLines& taken) {
  const Mask mask;
  const char* at = from;
  if (dataEnd - at < 64) return at;
  const char* block = at;  // the 64 bytes `feeds` is of
  std::uint64_t feeds = mask(block);
  std::uint64_t lines = 0;
  std::int16_t last = taken.last;
  // A line's sign, digits and separator are read eight bytes at once, one
  // past the sign: nine bytes from its start must be data.
  while (at < startsEnd && dataEnd - at >= 9) {
    const bool minus = *at == '-';
    const char* const digits = at + (minus ? 1 : 0);
    const std::uint64_t bytes = EightBytes(digits);
    // Less '0', a digit is below 10: both it and it plus 6 are below 16.
    const std::uint64_t less = bytes ^ 0x3030303030303030u;
    const std::uint64_t notDigits = (less | (less + 0x0606060606060606u)) & 0xF0F0F0F0F0F0F0F0u;
    if (notDigits == 0) break;  // eight digits or more: the general reader's
    const auto n = static_cast<unsigned>(std::countr_zero(notDigits)) / 8;
    if (n == 0) break;
    if (!system::IsSeparator(static_cast<char>(bytes >> (8 * n)))) break;
    const auto magnitude = static_cast<std::int32_t>(DigitsValue(less, n));
    const std::int32_t value = minus ? -magnitude : magnitude;
    if (value < -128 || value > 127) break;
    // The line's line feed: the first in the mask from its start, which
    // the parse of its number does not hold up, so that the processor goes
    // on to the next line while the number is still being read.
    const char* lineFeed = nullptr;
    for (auto offset = static_cast<std::size_t>(at - block);; offset = 0) {
      if (offset < 64) {
        const std::uint64_t left = feeds & (~std::uint64_t{0} << offset);
        if (left != 0) {
          lineFeed = block + std::countr_zero(left);
          break;
        }
      }
      if (dataEnd - (block + 64) < 64) break;
      block += 64;
      feeds = mask(block);
    }
    if (lineFeed == nullptr) break;  // the rest of the data is the general reader's
    ++counts[value + 128];
    ++lines;
    last = static_cast<std::int16_t>(value);
    at = lineFeed + 1;
  }
  taken.lines += lines;
  taken.last = last;
  return at;
}

}  // namespace mvz::records::engine
