// A number word of a data file: its value by the one number rule, and the
// run-time error that names the file and line of a malformed one. Every
// reader of the data files uses these, so all of them agree on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mvz/run_error.hpp"
#include "terminal/number_syntax.hpp"

namespace mvz::records {

// No number is longer; a longer word is malformed whatever it holds, which
// bounds what a reader keeps of a damaged file.
inline constexpr std::size_t LongestNumberWord = 4096;

// The value of `word`, or nothing when it is malformed.
inline std::optional<std::int16_t> DataFileNumber(std::string_view word) {
  // The usual words, one to three digits, without the general rule.
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
  if (!word.empty() && word.size() <= 3) {
    unsigned value = 0;
    bool digits = true;
    for (const char c : word) {
      digits = digits && digit(c) < 10;
      value = value * 10 + digit(c);
    }
    if (digits) return static_cast<std::int16_t>(value);
    if (word == "-1") return -1;
  }
  if (word.size() > LongestNumberWord) return std::nullopt;
  return terminal::ParseNumberWord(word);
}

// Run-time error 106 for the malformed `word` on line `line` (from 1) of the
// data file `fileName`.
RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line);

}  // namespace mvz::records
