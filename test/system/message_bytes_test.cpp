// File bytes quoted in a message: printable text as it is, everything that a
// terminal could take for a command escaped, and the quote bounded.
#include "mvz/system/message_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mvz::system {
namespace {

struct QuoteCase {
  const char* what;
  std::string bytes;
  std::size_t limit;
  std::string shown;
};

TEST(QuotedForMessage, EscapesAndBounds) {
  const QuoteCase cases[] = {
      {"printable text", "abc 12/x", 40, "abc 12/x"},
      {"escape sequence", "\x1b[2J", 40, "\\x1B[2J"},
      {"bell, tab, carriage return", "\a\t\r", 40, "\\x07\\x09\\x0D"},
      {"backslash, so that an escape cannot be faked", "a\\x41", 40, "a\\x5Cx41"},
      {"delete and eight-bit bytes", "\x7f\x9b\xc3\xa9", 40, "\\x7F\\x9B\\xC3\\xA9"},
      {"zero byte", std::string("a\0b", 3), 40, "a\\x00b"},
      {"longer than the limit", std::string(50, 'x'), 40, std::string(40, 'x') + "..."},
      {"exactly the limit", std::string(40, 'x'), 40, std::string(40, 'x')},
      {"cut counts bytes, before escaping", "\x1b\x1b\x1b", 2, "\\x1B\\x1B..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedForMessage(c.bytes, c.limit), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace mvz::system
