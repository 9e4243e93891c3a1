// A number word of a data file: its value by the one number rule, and the
// run-time error that names the file and line of a malformed one. Every
// reader of the data files uses these, so all of them agree on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mvz/run_error.hpp"
#include "system/number_syntax.hpp"

namespace mvz::records {

// No number is longer; a longer word is malformed whatever it holds, which
// bounds what a reader keeps of a damaged file.
inline constexpr std::size_t LongestNumberWord = 4096;

// The value of `word` into `value`; false when it is malformed. Inline, the
// usual words (an optional "-" and up to nine digits, below 2 to the power
// 31 whatever they are) cost a few instructions.
[[gnu::always_inline]] inline bool TakeDataFileNumber(std::string_view word, std::int16_t& value) {
  constexpr std::size_t MostDigits = 9;
  const std::size_t sign = !word.empty() && word.front() == '-' ? 1 : 0;
  const std::size_t length = word.size() - sign;
  if (length - 1 < MostDigits) {
    std::uint32_t magnitude = 0;
    std::uint32_t notDigits = 0;
    for (std::size_t i = sign; i < word.size(); ++i) {
      const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(word[i]) - '0');
      notDigits |= digit > 9 ? 1U : 0U;
      magnitude = magnitude * 10 + digit;
    }
    if (notDigits == 0) {
      // The low 16 bits, two's complement, whatever the sign.
      const std::uint32_t bits = sign != 0 ? ~magnitude + 1 : magnitude;
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
      return true;
    }
  }
  if (word.size() > LongestNumberWord) return false;
  const auto parsed = system::ParseNumberWord(word);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

// The same as an optional: nothing when `word` is malformed.
inline std::optional<std::int16_t> DataFileNumber(std::string_view word) {
  std::int16_t value = 0;
  if (TakeDataFileNumber(word, value)) return value;
  return std::nullopt;
}

// Run-time error 106 for the malformed `word` on line `line` (from 1) of the
// data file `fileName`.
RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line);

}  // namespace mvz::records
