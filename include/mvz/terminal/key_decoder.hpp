// Turns keyboard bytes into keys, one byte at a time, with no I/O of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "mvz/terminal/character_set.hpp"
#include "mvz/terminal/utf8.hpp"
#include "mvz/terminal/wait_end.hpp"

namespace mvz::terminal {

enum class KeyKind : std::uint8_t {
  Character,  // a character, in `character` (Tab gives a blank)
  Enter,      // CR or LF; an LF right after a CR belongs to it
  Backspace,  // BS or DEL
  Escape,     // a lone Esc: erases the whole line
  EndOfFile,  // Ctrl-D: ends the input when typed on an empty line
};

// A key, or (`end` not Ready) the other reason a wait for one ended: Ctrl-C,
// Ctrl-Z and Ctrl-L come as the reasons their signals give too, and the end
// of the input as InputClosed.
struct Key {
  KeyKind kind = KeyKind::Character;
  char32_t character = 0;
  WaitEnd end = WaitEnd::Ready;

  static constexpr Key Ending(WaitEnd end) { return Key{KeyKind::Character, 0, end}; }
  [[nodiscard]] constexpr bool IsKey() const { return end == WaitEnd::Ready; }

  friend bool operator==(const Key&, const Key&) = default;
};

// Special keys arrive as escape sequences (ESC [ ... final, ESC O x, and the
// Linux console's ESC [ [ x); they are swallowed whole, and so are mouse
// reports, which a program that left mouse tracking on has the terminal send
// at a click (the SGR and urxvt kinds are sequences like the keys; an X10
// report is ESC [ M and three bytes of any value), and the Alt
// keys, ESC and a character (Alt-b is ESC b, as terminals send it; Alt-Backspace
// ESC DEL). A lone Esc is told apart by what follows in the same burst: a
// pause in the typing (Flush, after the caller's timeout), the end of the
// input (Flush too), another Esc or a control key make it the Esc key, and
// the control key then counts as itself. Bytes that are not valid UTF-8 and
// the other control codes are dropped. Ctrl-L asks for a repaint.
//
// With `strayBytesAreLatin1` (the plain C locale, whose terminals speak UTF-8
// but may be sent text of an older kind) a byte that is not part of valid
// UTF-8 is the Latin-1 character it is, not dropped.
class KeyDecoder {
 public:
  explicit KeyDecoder(CharacterSet set = CharacterSet::Utf8, bool strayBytesAreLatin1 = false)
      : set_(set), strayBytesAreLatin1_(strayBytesAreLatin1) {}
  void Feed(unsigned char byte, std::deque<Key>& out);
  // Nothing more arrived in time: a pending Esc is a lone Esc; a broken
  // sequence is dropped.
  void Flush(std::deque<Key>& out);
  // True while a key has begun and its end is still to come in the same
  // burst (an Esc, a sequence); the caller flushes after a pause.
  [[nodiscard]] bool AwaitsRestOfKey() const {
    return state_ != State::Ground && (state_ != State::Utf8 || strayBytesAreLatin1_);
  }

 private:
  enum class State : std::uint8_t { Ground, Utf8, Escape, AltUtf8, Csi, CsiLinux, Ss3, MouseReport };

  void Ground(unsigned char byte, std::deque<Key>& out);
  void InUtf8(unsigned char byte, std::deque<Key>& out);
  void AfterEscape(unsigned char byte, std::deque<Key>& out);
  void InSequence(unsigned char byte, std::deque<Key>& out);  // after ESC [
  // The bytes of a UTF-8 sequence that turned out malformed, and `byte`.
  void Stray(std::deque<Key>& out, int byte = -1);

  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;
  CharacterSet set_;
  bool strayBytesAreLatin1_;
  Utf8Decoder utf8_;
  std::array<unsigned char, 4> sequence_{};  // the UTF-8 sequence being read
  std::size_t sequenceLength_ = 0;
  bool csiHasParameters_ = false;  // a byte came between ESC [ and its final byte
  int mouseBytesLeft_ = 0;         // of an X10 mouse report
};

}  // namespace mvz::terminal
