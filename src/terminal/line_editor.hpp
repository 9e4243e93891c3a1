// The keyboard line editor: a line of text, echoed on the screen as it is
// typed. Fed one key at a time, so tests can drive it without a terminal.
#pragma once

#include "terminal/character_set.hpp"

#include <cstddef>
#include <string>

#include "terminal/key_decoder.hpp"
#include "terminal/screen.hpp"

namespace mvz::terminal {

// A line holds at most this many characters; more are refused.
inline constexpr std::size_t LineCapacity = 126;

enum class EditOutcome : std::uint8_t {
  Editing,     // the line goes on
  Done,        // Enter (or the input ran dry behind some text): Line() is complete
  EndOfInput,  // no more lines will come
  Interrupt,   // Ctrl-C
  Suspend,     // Ctrl-Z
  Repaint,     // the caller must repaint the terminal
};

class LineEditor {
 public:
  explicit LineEditor(Screen& screen, CharacterSet set = CharacterSet::Utf8) : screen_(screen), set_(set) {}

  EditOutcome Feed(const Key& key);
  [[nodiscard]] const std::string& Line() const { return text_; }
  [[nodiscard]] std::size_t Length() const { return length_; }

 private:
  void Insert(char32_t character);
  void EraseLast();
  void EraseAll();

  Screen& screen_;
  CharacterSet set_;
  std::string text_;        // as typed: UTF-8, or one byte per character
  std::size_t length_ = 0;  // characters in text_
};

}  // namespace mvz::terminal
