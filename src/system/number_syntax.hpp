// The one rule for a number word, shared by the keyboard and the data files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mvz::system {

// Blanks separate words in a line: spaces and tabs.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A number word is an optional "+" or "-", then decimal digits, or "$" and
// hexadecimal digits, with a magnitude below 2 to the power 31. The value kept
// is its low 16 bits read as a signed number (32768 gives -32768). Anything
// else is malformed and gives nothing.
std::optional<std::int16_t> ParseNumberWord(std::string_view word);

}  // namespace mvz::system
