/*
 * Reads a number word in one pass: sign, then an optional "$" for base 16, then digits gathered
 * into a magnitude that is cut to 16 bits at the end.
 */
#include "system/number_syntax.hpp"

namespace mvz::system {
namespace {

std::optional<unsigned> DigitValue(char c, unsigned base) {
  unsigned value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  // The letters a to f pass the tests above in base 10 too; this turns them away.
  if (value >= base) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int16_t> ParseNumberWord(std::string_view word) {
  bool negative = false;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  unsigned base = 10;
  if (!word.empty() && word.front() == '$') {
    base = 16;
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;

  constexpr std::uint64_t limit = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (char c : word) {
    auto digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    magnitude = magnitude * base + *digit;
    // Checked after each digit, so the 64-bit magnitude stays far from overflow however long the
    // word is.
    if (magnitude >= limit) return std::nullopt;
  }
  // Keep the low 16 bits, two's complement, whatever the sign.
  std::uint64_t bits = negative ? (~magnitude + 1) : magnitude;
  // For example 70000 gives 4464, and -40000 gives 25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}

}  // namespace mvz::system
