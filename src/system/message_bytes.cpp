/*
 * Makes text for messages: arbitrary bytes become printable ASCII, and a folder descriptor becomes
 * its path, or a translated phrase when no path can be read.
 */
#include "mvz/system/message_bytes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"

namespace mvz::system {

std::string QuotedForMessage(std::string_view bytes, std::size_t limit) {
  constexpr std::array<char, 17> Hex{"0123456789ABCDEF"};
  // The limit counts input bytes, not output characters: an escaped byte grows to four characters,
  // so the result can be longer than the limit.
  const std::string_view shown = bytes.substr(0, limit);
  std::string text;
  text.reserve(shown.size());
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped as well (\x5C), so a literal \x0A in the input can't be mistaken
    // for an escaped line feed.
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

std::string FolderName(int folder) {
  std::array<char, LongestNameShown + 1> path{};
  if (folder == AT_FDCWD) {
    return getcwd(path.data(), path.size()) != nullptr ? QuotedName(path.data())
                                                       // TRANSLATORS: stands for a folder whose path cannot
                                                       // be read, after "in" in "%s in %s" and "%s already
                                                       // exists in %s".
                                                       : std::string(Translated("its folder"));
  }
  const std::string found = PathOfOpen(folder);
  return !found.empty() ? QuotedName(found) : std::string(Translated("its folder"));
}

}  // namespace mvz::system
