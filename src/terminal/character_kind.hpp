// How a typed or shown character takes the screen, by Unicode's own tables
// (Debian's libutf8proc): so that no character is dropped for not taking
// exactly one cell, and none is shown in a way the terminal does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mvz::terminal {

enum class CharacterKind : std::uint8_t {
  Ignored,  // nothing to show: a control, format or unassigned character
            // (zero-width space, joiners, a soft hyphen), like a control key
  Mark,     // no cell of its own: it goes with the character before it (a
            // combining accent, a variation selector)
  Narrow,   // one cell
  Wide,     // two cells (CJK, most emoji)
};

CharacterKind KindOf(char32_t character);

// A character and the marks after it, composed as far as Unicode allows
// (NFC): "E" and U+0301 give "É"; a mark that composes with nothing stays
// after its character.
std::u32string Composed(std::u32string_view cluster);

}  // namespace mvz::terminal
