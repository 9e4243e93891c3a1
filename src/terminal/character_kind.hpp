// How a typed or shown character takes the screen, by Unicode's own tables
// (Debian's libutf8proc): so that no character is dropped for not taking
// exactly one cell, and none is shown in a way the terminal does not.
#pragma once

#include <cstddef>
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

// Where one character as people read it (a grapheme cluster) ends and the
// next begins, by Unicode's rules: an emoji joined to the one before it by
// U+200D, a flag's second regional indicator, a skin tone, a combining mark
// all go with the character before them. Fed every character of a text in
// order.
class CharacterBreaks {
 public:
  // Whether `character` begins a character of its own (the first does).
  bool StartsNew(char32_t character);

 private:
  bool started_ = false;
  char32_t previous_ = 0;
  std::int32_t state_ = 0;
};

// Whether `character` is a pictograph that joiners join to others (emoji).
bool IsPictograph(char32_t character);

// At most this many code points are kept of one character of a line: the
// longest emoji sequences people type, with room to spare.
inline constexpr std::size_t MaxCodePointsPerCharacter = 12;

// A character and the marks after it, composed as far as Unicode allows
// (NFC): "E" and U+0301 give "É"; a mark that composes with nothing stays
// after its character.
std::u32string Composed(std::u32string_view cluster);

}  // namespace mvz::terminal
