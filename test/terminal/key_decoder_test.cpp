/*
 * Feeds raw terminal bytes to KeyDecoder and compares the keys that come out. Most tests go
 * through Decode, which runs a fresh decoder over a whole string and then flushes it, the flush
 * standing for the pause after a burst of typing. The tests that drive a decoder by hand look at
 * the state between bytes, where AwaitsRestOfKey tells the caller that a pause must be followed by
 * Flush. The tables cover three settings: strict UTF-8, a single-byte locale, and UTF-8 in which
 * stray bytes count as Latin-1.
 */
#include "mvz/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvz::terminal {
namespace {

std::vector<Key> Decode(const std::string& bytes, bool flushAtEnd = true,
                        CharacterSet set = CharacterSet::Utf8, bool strayBytesAreLatin1 = false) {
  KeyDecoder decoder(set, strayBytesAreLatin1);
  std::deque<Key> keys;
  // Without the cast, a byte from 0x80 up would turn negative where char is signed and no longer
  // match its value.
  for (char c : bytes) decoder.Feed(static_cast<unsigned char>(c), keys);
  // Bytes still held at the end are settled here: a lone Esc becomes the Escape key, while an
  // unfinished sequence gives no key.
  if (flushAtEnd) decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

Key Char(char32_t c) { return Key{KeyKind::Character, c}; }
constexpr Key Enter{KeyKind::Enter};
constexpr Key Backspace{KeyKind::Backspace};
constexpr Key Escape{KeyKind::Escape};

struct DecoderCase {
  const char* what;
  // Built from a literal, this ends at the first zero byte, so a case containing one would need an
  // explicit length.
  std::string bytes;
  std::vector<Key> keys;
};

TEST(KeyDecoder, TurnsBytesIntoKeys) {
  // Literals are split where a letter or digit after a hex escape would be read as part of it:
  // "\x1b" "b" is Esc and b. After Esc, a printable character or Backspace is swallowed as an Alt
  // key, but Enter, Ctrl-C and a second Esc release the waiting Escape and then count themselves.
  // An X10 mouse report is Esc [ M and exactly three more bytes of whatever value, so "\x1b[M`ab"
  // "z" leaves only z. A control byte breaks off a sequence and still counts: "\x1b[1\r" gives
  // Enter.
  const DecoderCase cases[] = {
      {"printable", "aZ9 ", {Char('a'), Char('Z'), Char('9'), Char(' ')}},
      {"CR is Enter", "\r", {Enter}},
      {"LF is Enter", "\n", {Enter}},
      {"CR LF is one Enter", "\r\n", {Enter}},
      {"LF LF is two", "\n\n", {Enter, Enter}},
      {"CR CR is two", "\r\r", {Enter, Enter}},
      {"DEL is Backspace", "\x7f", {Backspace}},
      {"BS is Backspace", "\x08", {Backspace}},
      {"tab is the blank it shows", "\t", {Char(U' ')}},
      {"Ctrl-C", "\x03", {Key::Ending(WaitEnd::Interrupt)}},
      {"Ctrl-D", "\x04", {Key{KeyKind::EndOfFile}}},
      {"Ctrl-Z", "\x1a", {Key::Ending(WaitEnd::Suspend)}},
      {"other controls dropped", "\x01\x02\x07\x0b\x1f", {}},
      {"lone Esc at the end", "\x1b", {Escape}},
      {"Alt and a letter ignored", "a\x1bxb", {Char('a'), Char('b')}},
      {"Alt-b and Alt-f, the words keys", "ANA\x1b" "b\x1b" "f", {Char('A'), Char('N'), Char('A')}},
      {"Alt and a digit, a blank, a symbol", "\x1b" "1\x1b \x1b.", {}},
      {"Alt-Backspace ignored", "x\x1b\x7f", {Char('x')}},
      {"Alt and a letter beyond ASCII", "\x1b\xc3\xa9" "a", {Char('a')}},
      {"Alt and a three-byte letter", "\x1b\xe2\x82\xac" "a", {Char('a')}},
      {"Alt and a broken letter", "\x1b\xc3" "a", {Char('a')}},
      {"Esc Esc", "\x1b\x1b", {Escape, Escape}},
      {"Esc then Enter", "\x1b\r", {Escape, Enter}},
      {"Esc then Ctrl-C", "\x1b\x03", {Escape, Key::Ending(WaitEnd::Interrupt)}},
      {"Ctrl-L repaints", "\x0c", {Key::Ending(WaitEnd::Repaint)}},
      {"arrow up ignored", "\x1b[A", {}},
      {"arrows between letters", "a\x1b[Db\x1b[Cc", {Char('a'), Char('b'), Char('c')}},
      {"Delete ignored", "\x1b[3~", {}},
      {"Home End ignored", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {}},
      {"F1 (SS3) ignored", "\x1bOP", {}},
      {"F5 with modifiers ignored", "\x1b[15;2~", {}},
      {"Linux console F1 ignored", "\x1b[[A", {}},
      {"X10 mouse report ignored whole", "a\x1b[M !!b", {Char('a'), Char('b')}},
      {"X10 report past column 95, raw bytes", "\x1b[M \xe9\xff" "c", {Char('c')}},
      {"X10 wheel report that looks like letters", "\x1b[M`ab" "z", {Char('z')}},
      {"two X10 reports, press and release", "\x1b[M !!\x1b[M#!!x", {Char('x')}},
      {"SGR mouse report ignored", "\x1b[<0;10;5M\x1b[<0;10;5m" "y", {Char('y')}},
      {"urxvt mouse report ignored", "\x1b[32;10;5M" "w", {Char('w')}},
      {"broken sequence then Enter", "\x1b[1\r", {Enter}},
      {"two-byte UTF-8", "\xc3\x83", {Char(U'\u00c3')}},
      {"three-byte UTF-8", "\xe2\x82\xac", {Char(U'\u20ac')}},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", {Char(U'\U0001F600')}},
      {"truncated UTF-8 dropped", "\xc3" "a", {Char('a')}},
      {"stray continuation dropped", "\x80" "a", {Char('a')}},
      {"overlong dropped", "\xe0\x80\xaf", {}},
      {"surrogate dropped", "\xed\xa0\x80", {}},
      {"invalid lead dropped", "\xff\xc0" "b", {Char('b')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
  }
}

TEST(KeyDecoder, LoneEscWaitsForWhatFollows) {
  KeyDecoder decoder;
  std::deque<Key> keys;
  decoder.Feed(0x1b, keys);
  EXPECT_TRUE(keys.empty());
  // Esc alone may be the key or the first byte of an arrow key, and no byte can tell which. Only
  // time can, so the decoder reports that it is waiting and leaves the clock to its caller.
  EXPECT_TRUE(decoder.AwaitsRestOfKey());
  decoder.Flush(keys);  // the pause after a lone Esc
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.front(), Escape);
  EXPECT_FALSE(decoder.AwaitsRestOfKey());
  // A letter after the pause is a letter.
  decoder.Feed('b', keys);
  EXPECT_EQ(keys.back(), Char('b'));
  // A sequence cut short by a pause is dropped; what follows it counts.
  for (const char* begun : {"\x1b[", "\x1b[1;", "\x1bO", "\x1b\xc3"}) {
    // The queue still holds the Escape and the b from above, and the comparison below is of the
    // whole queue.
    keys.clear();
    for (const char* c = begun; *c != '\0'; ++c) decoder.Feed(static_cast<unsigned char>(*c), keys);
    EXPECT_TRUE(decoder.AwaitsRestOfKey()) << begun;
    decoder.Flush(keys);
    // Had the sequence survived the flush, z would be swallowed as the final byte of Esc [ or Esc
    // O. Its arrival as a letter shows that Flush resets the state as well as the keys.
    decoder.Feed('z', keys);
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), std::vector<Key>{Char('z')}) << begun;
  }
}

// In a single-byte locale each byte from 0xA0 up is one character, as typed;
// 0x80 to 0x9F are control codes there, and the control keys keep their
// meaning.
TEST(KeyDecoder, SingleByteLocaleTakesEachByteAsOneCharacter) {
  // 0x9B is the one-byte form of Esc [ among the C1 controls, yet here it is dropped alone and
  // starts no sequence: the a after it arrives as a letter.
  const DecoderCase cases[] = {
      {"Latin-1 letters", "JOS\xc9", {Char('J'), Char('O'), Char('S'), Char(0xC9)}},
      {"what would be UTF-8 is two characters", "\xc3\xa7", {Char(0xC3), Char(0xA7)}},
      {"no-break space and y diaeresis", "\xa0\xff", {Char(0xA0), Char(0xFF)}},
      {"C1 controls dropped", "\x80\x9b" "a", {Char('a')}},
      {"control keys as ever", "\x7f\r\x03", {Backspace, Enter, Key::Ending(WaitEnd::Interrupt)}},
      {"special keys still swallowed", "\x1b[A\xe9", {Char(0xE9)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes, true, CharacterSet::SingleByte), c.keys) << c.what;
  }
}

}  // namespace
}  // namespace mvz::terminal

namespace mvz::terminal {
namespace {

// In the plain C locale the terminal is taken to speak UTF-8, but a byte that
// is no part of valid UTF-8 is the Latin-1 character it is: nothing typed is
// dropped. The C1 controls stay control codes.
TEST(KeyDecoder, InThePlainCLocaleStrayBytesAreLatin1) {
  // When a sequence fails, its bytes are judged again one at a time. In E0 80 AF the first and
  // last become Latin-1 letters, but 80 lies in the C1 range and is dropped. In E9 E7 the second
  // byte shows that the first led nothing, then waits as a possible lead itself until the flush
  // releases it.
  const DecoderCase cases[] = {
      {"UTF-8 as ever", "\xc3\x89", {Char(U'\u00c9')}},
      {"a Latin-1 letter before a letter", "JOS\xc9" "X", {Char('J'), Char('O'), Char('S'), Char(0xC9), Char('X')}},
      {"a Latin-1 letter before Enter", "\xc9\r", {Char(0xC9), Enter}},
      {"a Latin-1 letter at the end", "\xc7", {Char(0xC7)}},
      {"two Latin-1 letters that look like a lead", "\xe9\xe7", {Char(0xE9), Char(0xE7)}},
      {"a byte that never leads", "\xff\xa0", {Char(0xFF), Char(0xA0)}},
      {"a stray continuation", "a\xa9", {Char('a'), Char(0xA9)}},
      {"C1 controls dropped", "\x85\x9b" "b", {Char('b')}},
      {"overlong, byte by byte", "\xe0\x80\xaf", {Char(0xE0), Char(0xAF)}},
      {"surrogate, byte by byte", "\xed\xa0\x80", {Char(0xED), Char(0xA0)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes, true, CharacterSet::Utf8, true), c.keys) << c.what;
  }
  // A Latin-1 letter that looks like the start of a sequence ends with the
  // burst: the caller's pause must come.
  KeyDecoder decoder(CharacterSet::Utf8, true);
  std::deque<Key> keys;
  // 0xC9 has the bit pattern of a two-byte UTF-8 lead, so the decoder cannot yet tell whether it
  // is a letter of its own.
  decoder.Feed(0xC9, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.AwaitsRestOfKey());
  decoder.Flush(keys);
  EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), std::vector<Key>{Char(0xC9)});
  // Where the locale is UTF-8 nothing waits on a sequence, and it is dropped.
  EXPECT_FALSE(KeyDecoder(CharacterSet::Utf8).AwaitsRestOfKey());
  // The same bytes keep their 0xC9 in the table above. Here the setting is off, so the X that
  // breaks the sequence discards the lead byte and is kept itself.
  EXPECT_EQ(Decode("JOS\xc9" "X"), (std::vector<Key>{Char('J'), Char('O'), Char('S'), Char('X')}));
}

}  // namespace
}  // namespace mvz::terminal
