// The one rule for a number word, shared by the keyboard and the data files,
// and what separates the words of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mvz::system {

// Blanks separate the words of a typed line: spaces and tabs.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// In a data file the line ends separate words too.
constexpr bool IsSeparator(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

// No number word is longer: a longer word is malformed whatever it holds,
// which bounds what a reader keeps of a damaged file.
inline constexpr std::size_t LongestNumberWord = 4096;

namespace number_syntax {

// The low 16 bits of a magnitude with its sign, two's complement, read as a
// signed number (32768 gives -32768).
constexpr std::int16_t LowBits(std::uint64_t magnitude, bool negative) {
  const std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}

constexpr std::optional<unsigned> DigitValue(char c, unsigned base) {
  unsigned value = 16;
  if (c >= '0' && c <= '9') value = static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') value = static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') value = static_cast<unsigned>(c - 'A' + 10);
  if (value >= base) return std::nullopt;
  return value;
}

// Any word, by the whole rule (ParseNumberWord).
constexpr std::optional<std::int16_t> ParseAnyWord(std::string_view word) {
  if (word.size() > LongestNumberWord) return std::nullopt;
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
  constexpr std::uint64_t Limit = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (const char c : word) {
    const auto digit = number_syntax::DigitValue(c, base);
    if (!digit) return std::nullopt;
    magnitude = magnitude * base + *digit;
    if (magnitude >= Limit) return std::nullopt;
  }
  return LowBits(magnitude, negative);
}

}  // namespace number_syntax

// A word of a line and its value by the number rule: nothing when it is
// malformed.
struct NumberWord {
  std::string_view text;
  std::optional<std::int16_t> value;
};

// The word that starts at `from` (not a separator) and runs to the next
// separator or `end`, with its value by the number rule (ParseNumberWord).
// The words the data files are made of, an optional "-" and one to nine
// decimal digits (below 2 to the power 31 whatever they are), are read in
// the same pass that finds their end; every other word by the whole rule.
[[gnu::always_inline]] constexpr NumberWord TakeNumberWord(const char* from, const char* end) {
  const bool minus = from < end && *from == '-';
  const char* const digits = from + (minus ? 1 : 0);
  const char* at = digits;
  std::uint32_t magnitude = 0;
  for (; at < end && at - digits < 10; ++at) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*at) - '0');
    if (digit >= 10) break;
    magnitude = magnitude * 10 + digit;
  }
  if (at > digits && at - digits <= 9 && (at == end || IsSeparator(*at))) {
    return {{from, static_cast<std::size_t>(at - from)}, number_syntax::LowBits(magnitude, minus)};
  }
  while (at < end && !IsSeparator(*at)) ++at;
  const std::string_view text(from, static_cast<std::size_t>(at - from));
  return {text, number_syntax::ParseAnyWord(text)};
}

// A number word is an optional "+" or "-", then decimal digits, or "$" and
// hexadecimal digits, with a magnitude below 2 to the power 31, and no longer
// than LongestNumberWord. The value kept is its low 16 bits read as a signed
// number (32768 gives -32768). Anything else is malformed and gives nothing.
constexpr std::optional<std::int16_t> ParseNumberWord(std::string_view word) {
  const NumberWord taken = TakeNumberWord(word.data(), word.data() + word.size());
  // A separator inside the word: not a number word at all.
  return taken.text.size() == word.size() ? taken.value : std::nullopt;
}

}  // namespace mvz::system
