/*
 * Sorts code points by how they take up cells, finds where one visible character ends, and
 * composes a character with its marks, all from utf8proc's tables. KindOf and IsPictograph judge a
 * code point alone, while CharacterBreaks carries state from one call to the next, so a separate
 * text needs a fresh object.
 */
#include "terminal/character_kind.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "mvz/terminal/utf8.hpp"

namespace mvz::terminal {

CharacterKind KindOf(char32_t character) {
  const auto c = static_cast<utf8proc_int32_t>(character);
  if (!utf8proc_codepoint_valid(c)) return CharacterKind::Ignored;
  // The category is asked before the width, so a control or format character such as U+200D is
  // Ignored whatever width the table gives it, and U+0301 is a Mark.
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_CN:  // unassigned
    case UTF8PROC_CATEGORY_CC:  // control
    case UTF8PROC_CATEGORY_CF:  // format: zero-width space, joiners, soft hyphen
    case UTF8PROC_CATEGORY_CS:  // surrogate
    case UTF8PROC_CATEGORY_CO:  // private use: no telling how it shows
    case UTF8PROC_CATEGORY_ZL:  // line and paragraph separators
    case UTF8PROC_CATEGORY_ZP:
      return CharacterKind::Ignored;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
      return CharacterKind::Mark;
    default:
      break;
  }
  switch (utf8proc_charwidth(c)) {
    case 0: return CharacterKind::Mark;  // the medial Hangul letters and the like
    case 1: return CharacterKind::Narrow;
    default: return CharacterKind::Wide;
  }
}

bool CharacterBreaks::StartsNew(char32_t character) {
  const auto c = static_cast<utf8proc_int32_t>(character);
  const bool starts = !started_ || !utf8proc_codepoint_valid(c) ||
                      utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous_), c, &state_);
  // An invalid value begins a character of its own and ends the sequence before it. It is
  // remembered as "?", the sign the console shows for it, so a combining accent that follows joins
  // that "?".
  if (!utf8proc_codepoint_valid(c)) state_ = 0;
  started_ = true;
  previous_ = utf8proc_codepoint_valid(c) ? character : U'?';
  return starts;
}

bool IsPictograph(char32_t character) {
  const auto c = static_cast<utf8proc_int32_t>(character);
  return utf8proc_codepoint_valid(c) &&
         utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

std::u32string Composed(std::u32string_view cluster) {
  std::string bytes;
  for (char32_t c : cluster) AppendUtf8(bytes, c);
  // utf8proc_NFC returns memory from malloc, which the caller must release with free. For "E" and
  // U+0301 the bytes 45 CC 81 go in and C3 89 comes out, which the loop below decodes to one code
  // point.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> normal(
      utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(bytes.c_str())), &std::free);
  if (normal == nullptr) return std::u32string(cluster);  // out of memory: as typed
  std::u32string composed;
  for (std::string_view rest(reinterpret_cast<const char*>(normal.get())); !rest.empty();) {
    const Utf8Character c = DecodeFirstCharacter(rest);
    composed += c.codepoint;
    rest.remove_prefix(c.length);
  }
  return composed;
}

}  // namespace mvz::terminal
