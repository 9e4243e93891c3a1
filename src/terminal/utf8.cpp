/*
 * Decodes UTF-8 a byte at a time, and counts or cuts text by characters on top of that.
 * FirstCharacters and CharacterCount decode at their offset, ask whether the character joins the
 * one before it, and move on by its byte length. A malformed byte counts as a character of one
 * byte, so both loops advance whatever the input holds. AppendUtf8 goes the other way, from
 * codepoint to bytes.
 */
#include "mvz/terminal/utf8.hpp"

#include "terminal/character_kind.hpp"

namespace mvz::terminal {

Utf8Decoder::Step Utf8Decoder::Feed(unsigned char byte) {
  if (missing_ == 0) {
    if (byte < 0x80) {
      codepoint_ = byte;
      return Step::Character;
    }
    if (byte < 0xC2 || byte > 0xF4) return Step::Refused;  // a continuation, or never a lead
    length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    missing_ = length_ - 1;
    // Keeps the lead's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, so the
    // codepoint grows from 0x2 to 0x82 to 0x20AC.
    codepoint_ = byte & (0x7F >> length_);
    return Step::NeedMore;
  }
  // The byte that breaks a sequence is not consumed: with missing_ back at 0, the next call takes
  // its byte as a lead.
  if ((byte & 0xC0) != 0x80) {
    missing_ = 0;
    return Step::BrokenOff;
  }
  codepoint_ = (codepoint_ << 6) | (byte & 0x3F);
  if (--missing_ > 0) return Step::NeedMore;
  // Indexed by length_: E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is
  // refused.
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = codepoint_ < Smallest[length_];
  const bool surrogate = codepoint_ >= 0xD800 && codepoint_ <= 0xDFFF;
  return overlong || surrogate || codepoint_ > 0x10FFFF ? Step::Refused : Step::Character;
}

Utf8Character DecodeFirstCharacter(std::string_view text) {
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(static_cast<unsigned char>(text[i]))) {
      case Utf8Decoder::Step::Character:
        return {decoder.Codepoint(), i + 1, true};
      case Utf8Decoder::Step::NeedMore:
        continue;
      case Utf8Decoder::Step::Refused:
      case Utf8Decoder::Step::BrokenOff:
        return {static_cast<unsigned char>(text[0]), 1, false};
    }
  }
  const char32_t first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  return {first, 1, false};  // broken off at the end
}

namespace {

// A character that goes with the one before it rather than counting alone:
// a mark, or what Unicode joins to it (an emoji after a joiner, a flag's
// second half). `breaks` sees every character in turn.
bool GoesWithThePrevious(const Utf8Character& c, CharacterBreaks& breaks) {
  const bool startsNew = breaks.StartsNew(c.valid ? c.codepoint : char32_t{0x110000});
  return c.valid && (KindOf(c.codepoint) == CharacterKind::Mark || !startsNew);
}

}  // namespace

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t bytes = 0;
  CharacterBreaks breaks;
  for (std::size_t taken = 0; bytes < text.size();) {
    const Utf8Character c = DecodeFirstCharacter(text.substr(bytes));
    // The call stands first so that `breaks` is fed even for the first character. The limit is
    // tested only when a new character starts, so marks after the last one counted stay with it.
    if (!GoesWithThePrevious(c, breaks) || taken == 0) {
      if (taken == count) break;
      ++taken;
    }
    bytes += c.length;
  }
  return text.substr(0, bytes);
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  CharacterBreaks breaks;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character c = DecodeFirstCharacter(text.substr(i));
    if (!GoesWithThePrevious(c, breaks) || count == 0) ++count;
    i += c.length;
  }
  return count;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace mvz::terminal
