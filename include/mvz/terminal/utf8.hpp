// UTF-8: the one decoder that keys and texts both go through, and text
// counted in characters, so that no limit ever splits one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mvz::terminal {

// Decodes UTF-8 a byte at a time. A sequence that is broken off, overlong, a
// surrogate or beyond U+10FFFF is refused, and so is a byte that cannot start
// one; after either the decoder starts afresh.
class Utf8Decoder {
 public:
  enum class Step {
    Character,  // a whole character has been read: Codepoint()
    NeedMore,   // in the middle of a sequence
    Refused,    // the byte cannot start a character, or ends a malformed one
    BrokenOff,  // the byte does not continue the sequence, which is dropped;
                // the byte itself is to be read afresh
  };

  Step Feed(unsigned char byte);
  [[nodiscard]] char32_t Codepoint() const { return codepoint_; }
  void Reset() { missing_ = 0; }

 private:
  char32_t codepoint_ = 0;
  int length_ = 0;   // bytes of the sequence being read
  int missing_ = 0;  // continuation bytes still to come
};

// The character at the front of `text`. A byte that does not begin a
// well-formed sequence counts as one byte, not valid.
struct Utf8Character {
  char32_t codepoint = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Character DecodeFirstCharacter(std::string_view text);

// The first `count` characters of `text` (all of it when it is shorter),
// each with the combining marks and whatever else Unicode joins to it (an
// emoji sequence with U+200D, a flag, a skin tone).
std::string_view FirstCharacters(std::string_view text, std::size_t count);

// Number of characters in `text`, a character's combining marks and what is
// joined to it counted with it.
std::size_t CharacterCount(std::string_view text);

// Appends the UTF-8 encoding of `codepoint`.
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace mvz::terminal
