// The one UTF-8 decoder: every byte sequence is either one well-formed
// character or refused byte by byte, so a broken sequence never swallows the
// character after it.
#include "mvz/terminal/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_console.hpp"

namespace mvz::terminal {
namespace {

TEST(Utf8, DecodesWellFormedCharactersAndRefusesTheRestByteByByte) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<char32_t> characters;  // what each step yields, 0xFFFD for a refused byte
  } cases[] = {
      {"ASCII", "Az", {U'A', U'z'}},
      {"two bytes", "\xc3\x83", {U'\u00c3'}},
      {"three bytes", "\xe2\x82\xac", {U'\u20ac'}},
      {"four bytes", "\xf0\x9f\x98\x80", {U'\U0001F600'}},
      {"lead without its continuation keeps the next character", "\xc3" "A", {0xFFFD, U'A'}},
      {"stray continuation", "\x83" "A", {0xFFFD, U'A'}},
      {"overlong", "\xc0\xaf", {0xFFFD, 0xFFFD}},
      {"overlong three bytes", "\xe0\x80\xaf", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"surrogate", "\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"broken off at the end", "A\xe2\x82", {U'A', 0xFFFD, 0xFFFD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char32_t> got;
    for (std::string_view rest = c.bytes; !rest.empty();) {
      const Utf8Character character = DecodeFirstCharacter(rest);
      got.push_back(character.valid ? character.codepoint : 0xFFFD);
      rest.remove_prefix(character.length);
    }
    EXPECT_EQ(got, c.characters);
  }
  EXPECT_EQ(CharacterCount("\xc3" "A"), 2u);
  EXPECT_EQ(FirstCharacters("\xc3" "AB", 2), "\xc3" "A");
}

// The console shows a refused byte as "?" and the character after it as it
// is; a wide character in two cells, a mark with its character, and "?" for
// what has nothing to show.
TEST(Utf8, ConsoleShowsEachCharacterAsATerminalDoes) {
  const struct {
    const char* what;
    std::string text;
    std::string row;
    int cursorColumn;
  } cases[] = {
      {"a broken sequence", "J\xc3" "A\xc3\x83O", "J?A\xc3\x83O", 6},
      {"wide characters", "\xe4\xb8\xad\xe6\x96\x87!", "\xe4\xb8\xad\xe6\x96\x87!", 6},
      {"a kept mark", "Q\xcc\x81" "B", "Q\xcc\x81" "B", 3},
      {"a mark at the start", "\xcc\x81" "B", "?B", 3},
      {"a zero-width space", "A\xe2\x80\x8b" "B", "A?B", 4},
  };
  for (const auto& c : cases) {
    testing::ScriptedConsole run("");
    run.Console().ClearScreen();
    run.Console().WriteText(c.text);
    run.Console().Flush();
    const auto screen = run.FinalScreen();
    EXPECT_EQ(screen->TrimmedRow(1), c.row) << c.what;
    EXPECT_EQ(screen->CursorColumn(), c.cursorColumn) << c.what;
  }
  EXPECT_EQ(CharacterCount("Q\xcc\x81\xe4\xb8\xad"), 2u);
  EXPECT_EQ(FirstCharacters("Q\xcc\x81\xcc\x88" "AB", 2), "Q\xcc\x81\xcc\x88" "A");
}

}  // namespace
}  // namespace mvz::terminal
