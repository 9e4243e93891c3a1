#include "terminal/utf8.hpp"

namespace mvz::terminal {

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t taken = 0; taken < count && bytes < text.size(); ++taken) {
    bytes += Utf8SequenceLength(static_cast<unsigned char>(text[bytes]));
  }
  return text.substr(0, bytes < text.size() ? bytes : text.size());
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    i += Utf8SequenceLength(static_cast<unsigned char>(text[i]));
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

bool IsSingleCellCharacter(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) ||      // ASCII
         (c >= 0xA0 && c <= 0x2FF) ||     // Latin-1 and Latin Extended-A/B, IPA
         (c >= 0x370 && c <= 0x482) ||    // Greek and Cyrillic,
         (c >= 0x48A && c <= 0x4FF) ||    // but not the Cyrillic combining marks
         (c >= 0x1E00 && c <= 0x1EFF) ||  // Latin Extended Additional
         c == 0x20AC;                     // euro sign
}

}  // namespace mvz::terminal
