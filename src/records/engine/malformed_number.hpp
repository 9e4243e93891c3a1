// A word of a data file that is not a number, and the run-time error 106
// that names the file, the line and the word.
#pragma once

#include "inside.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "mvz/system/number_syntax.hpp"
#include "mvz/system/run_error.hpp"

namespace mvz::records::engine {

// Run-time error 106 for the malformed `word` on line `line` (from 1) of the
// data file `fileName`.
RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line);

// Where a range met its first malformed word.
struct MalformedWord {
  std::string word;        // its first LongestNumberWord + 1 characters at most
  std::uint64_t line = 0;  // lines before it in its range

  static MalformedWord Of(std::string_view word, std::uint64_t line) {
    return {std::string(word.substr(0, system::LongestNumberWord + 1)), line};
  }
  // The error, for a range that begins after `linesBefore` lines of the file.
  [[nodiscard]] RunError Error(std::string_view fileName, std::uint64_t linesBefore) const {
    return MalformedNumberError(fileName, word, 1 + linesBefore + line);
  }
};

}  // namespace mvz::records::engine
