/*
 * Makes bytes printable for a message: 0x1B becomes \x1B, and a backslash \x5C, so no typed text
 * passes for an escape.
 */
#include "terminal/message_bytes.hpp"

#include <array>

namespace mvz::terminal {

// The limit counts input bytes; escaped, each takes four characters.
std::string QuotedForMessage(std::string_view bytes, std::size_t limit) {
  constexpr std::array<char, 17> Hex{"0123456789ABCDEF"};
  const std::string_view shown = bytes.substr(0, limit);
  std::string text;
  text.reserve(shown.size());
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += Hex[byte >> 4];
      text += Hex[byte & 0x0F];
    }
  }
  if (bytes.size() > limit) text += "...";
  return text;
}

}  // namespace mvz::terminal
