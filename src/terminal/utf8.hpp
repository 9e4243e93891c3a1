// UTF-8 text counted in characters, so that no limit ever splits one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mvz::terminal {

// Number of bytes of the UTF-8 character that starts with `lead`; 1 for bytes
// that cannot start one, so that counting always moves on.
std::size_t Utf8SequenceLength(unsigned char lead);

// The first `count` characters of `text` (all of it when it is shorter).
std::string_view FirstCharacters(std::string_view text, std::size_t count);

// Number of characters in `text`.
std::size_t CharacterCount(std::string_view text);

// Appends the UTF-8 encoding of `codepoint`.
void AppendUtf8(std::string& out, char32_t codepoint);

// Characters that take exactly one screen cell on every terminal we expect:
// ASCII, Latin-1 and the Latin, Greek and Cyrillic letters, and the euro sign.
// Combining marks, wide characters and control codes are refused by the line
// editor, so one character is always one cell.
bool IsSingleCellCharacter(char32_t codepoint);

}  // namespace mvz::terminal
