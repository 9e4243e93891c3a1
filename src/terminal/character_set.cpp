/*
 * Reads, writes and measures text in the locale's character set, which is treated either as UTF-8
 * or as one byte per character. CharacterSetOfLocale makes that choice, and the other functions
 * take it as an argument, so one text must be handled with the same set throughout. FirstCells
 * builds on DecodeCharacter and CellsOf to cut a text to a width.
 */
#include "mvz/terminal/character_set.hpp"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "terminal/character_kind.hpp"

namespace mvz::terminal {

namespace {

constexpr std::string_view AsciiCodeset = "ANSI_X3.4-1968";  // what nl_langinfo calls ASCII

}  // namespace

CharacterSet CharacterSetOfLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return CharacterSet::Utf8;
  const std::string_view codeset = nl_langinfo(CODESET);
  // Plain ASCII also has one byte per character but is handled as UTF-8, of which it is a subset.
  const bool singleByte = MB_CUR_MAX == 1 && codeset != AsciiCodeset;
  return singleByte ? CharacterSet::SingleByte : CharacterSet::Utf8;
}

bool LocaleIsPlainAscii() {
  // A locale that cannot be set leaves the C locale in force.
  std::setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET) == AsciiCodeset;
}

Utf8Character DecodeCharacter(std::string_view text, CharacterSet set) {
  if (set == CharacterSet::Utf8) return DecodeFirstCharacter(text);
  const char32_t byte = text.empty() ? 0 : static_cast<unsigned char>(text.front());
  // Bytes 0x80 to 0x9F are control codes in the ISO 8859 sets, so they are marked invalid. Empty
  // text gives length 1 and invalid, so a caller that advances by the length must check for the
  // end first.
  return {byte, 1, !text.empty() && (byte < 0x80 || byte >= 0xA0)};
}

void AppendCharacter(std::string& out, char32_t codepoint, CharacterSet set) {
  if (set == CharacterSet::Utf8) {
    AppendUtf8(out, codepoint);
  } else {
    // A single byte holds values up to 0xFF: U+00E9 becomes the byte E9, while U+20AC becomes "?".
    out += codepoint <= 0xFF ? static_cast<char>(codepoint) : '?';
  }
}

std::string_view FirstCharacters(std::string_view text, std::size_t count, CharacterSet set) {
  return set == CharacterSet::Utf8 ? FirstCharacters(text, count) : text.substr(0, count);
}

int CellsOf(const Utf8Character& c, CharacterSet set) {
  if (c.codepoint < 0x80 || !c.valid || set == CharacterSet::SingleByte) return 1;
  switch (KindOf(c.codepoint)) {
    case CharacterKind::Wide: return 2;
    case CharacterKind::Mark: return 0;
    case CharacterKind::Narrow:
    // An Ignored character still counts one cell because the console shows "?" in its place.
    case CharacterKind::Ignored: return 1;
  }
  return 1;
}

CellSpan FirstCells(std::string_view text, int cells, CharacterSet set) {
  CellSpan span;
  std::size_t end = 0;
  while (end < text.size()) {
    const Utf8Character c = DecodeCharacter(text.substr(end), set);
    const int width = CellsOf(c, set);
    // A wide character is never split: with 2 cells allowed, "a" and a two-cell character stop
    // after "a" with 1 cell used. Marks after the last character that fits add 0 and are kept with
    // it.
    if (span.cells + width > cells) break;
    span.cells += width;
    end += c.length;
  }
  span.text = text.substr(0, end);
  return span;
}

}  // namespace mvz::terminal
