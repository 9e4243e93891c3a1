// Turns keyboard bytes into keys, one byte at a time, with no I/O of its own.
#pragma once

#include <cstdint>
#include <deque>

#include "terminal/character_set.hpp"
#include "terminal/utf8.hpp"

namespace mvz::terminal {

enum class KeyKind : std::uint8_t {
  Character,    // a printable character (or Tab), in `character`
  Enter,        // CR or LF; an LF right after a CR belongs to it
  Backspace,    // BS or DEL
  Escape,       // a lone Esc: erases the whole line
  Interrupt,    // Ctrl-C: Ctrl-Break
  Suspend,      // Ctrl-Z, or SIGTSTP
  EndOfFile,    // Ctrl-D: ends the input when typed on an empty line
  InputClosed,  // the input has run dry (a pipe or a file at its end, a hung-up terminal)
  Repaint,      // the terminal's picture was lost (resumed after a stop, resized)
};

struct Key {
  KeyKind kind = KeyKind::Character;
  char32_t character = 0;

  friend bool operator==(const Key&, const Key&) = default;
};

// Special keys arrive as escape sequences (ESC [ ... final, ESC O x, and the
// Linux console's ESC [ [ x); they are swallowed whole. A lone Esc is told
// apart by what follows: any byte other than "[" or "O", a pause in the
// typing (Timeout), or the end of the input (Flush) makes it the Esc key.
// Bytes that are not valid UTF-8 and the other control codes are dropped.
class KeyDecoder {
 public:
  explicit KeyDecoder(CharacterSet set = CharacterSet::Utf8) : set_(set) {}
  void Feed(unsigned char byte, std::deque<Key>& out);
  // Nothing more arrived in time: a pending Esc is a lone Esc; a broken
  // sequence is dropped.
  void Flush(std::deque<Key>& out);
  // True while an Esc waits to learn whether a sequence follows.
  [[nodiscard]] bool AwaitsEscapeSequence() const { return state_ == State::Escape; }

 private:
  enum class State : std::uint8_t { Ground, Utf8, Escape, Csi, CsiLinux, Ss3 };

  void Ground(unsigned char byte, std::deque<Key>& out);

  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;
  CharacterSet set_;
  Utf8Decoder utf8_;
};

}  // namespace mvz::terminal
