// The character set of what is typed and shown: UTF-8, or one byte per
// character in a single-byte locale (Latin-1 and the like), where a name is
// stored in the data files just as it was typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mvz/terminal/utf8.hpp"

namespace mvz::terminal {

enum class CharacterSet : std::uint8_t { Utf8, SingleByte };

// The character set of the locale the program was started in. A UTF-8
// locale, the plain C locale (whose terminals today speak UTF-8) and the
// multi-byte ones we cannot show are UTF-8; any other locale has one byte
// per character.
CharacterSet CharacterSetOfLocale();

// True in the plain C (POSIX) locale, whose character set is ASCII: its
// terminals are taken to speak UTF-8, but a byte that is not valid UTF-8 is
// then the Latin-1 character it is (KeyDecoder).
bool LocaleIsPlainAscii();

// The character at the front of `text`. In a single-byte set every byte is
// one; the bytes 0x80 to 0x9F are control codes there, not valid.
Utf8Character DecodeCharacter(std::string_view text, CharacterSet set);

// Appends `codepoint` in `set`: its UTF-8 bytes, or its one byte ("?" for a
// character the set cannot hold).
void AppendCharacter(std::string& out, char32_t codepoint, CharacterSet set);

// The first `count` characters of `text`.
std::string_view FirstCharacters(std::string_view text, std::size_t count, CharacterSet set);

// The cells the console gives the character `c` of `set`: two for a wide
// one, none for a mark (it goes with the character before it), one for any
// other (an ASCII control shows as a blank, what is not a character or
// cannot be shown as "?").
int CellsOf(const Utf8Character& c, CharacterSet set);

// The longest start of `text` that takes at most `cells` cells, and the
// cells it takes.
struct CellSpan {
  std::string_view text;
  int cells = 0;
};
CellSpan FirstCells(std::string_view text, int cells, CharacterSet set);

}  // namespace mvz::terminal
