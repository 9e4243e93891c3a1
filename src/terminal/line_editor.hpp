// The keyboard line editor: a line of text, echoed on the screen as it is
// typed. Fed one key at a time, so tests can drive it without a terminal.
#pragma once

#include "mvz/terminal/character_set.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/screen.hpp"
#include "terminal/character_kind.hpp"

namespace mvz::terminal {

// A line holds at most this many characters; more are refused.
inline constexpr std::size_t LineCapacity = 126;

// Every typed character is kept: a two-cell character takes its two cells
// and counts as one; a combining mark is composed with the character before
// it (NFC) or kept with it; what Unicode joins to the character before it
// (an emoji after U+200D, a flag's second half, a skin tone) is stored with
// it and counted with it, the screen showing the first part; what has
// nothing to show (a zero-width space, a control code) is ignored like the
// control keys.
class LineEditor {
 public:
  explicit LineEditor(Screen& screen, CharacterSet set = CharacterSet::Utf8) : screen_(screen), set_(set) {}

  // Takes a key, or the end of the input (Key::Ending(WaitEnd::InputClosed)).
  // Nothing while the line goes on; Ready once Line() is complete (Enter, or
  // the input ran dry behind some text); InputClosed when no more lines will
  // come (the input's end, or Ctrl-D, on an empty line).
  std::optional<WaitEnd> Feed(const Key& key);
  [[nodiscard]] const std::string& Line() const { return text_; }

 private:
  // One character of the line: where its bytes begin in text_, and how many
  // cells it took on the screen (a two-cell character that did not fit in
  // column 80 took that cell too).
  struct Typed {
    std::size_t start;
    int cells;
  };

  void Insert(char32_t character);
  // The code points of the line's last character.
  [[nodiscard]] std::u32string LastCharacter() const;
  // Whether `character` belongs to the line's last character by Unicode's
  // rules rather than being a mark or a character of its own.
  [[nodiscard]] bool JoinsTheLast(char32_t character, CharacterKind kind) const;
  void AddMark(char32_t mark);
  // Shows a character and its marks at the cursor; the cells it took.
  int Show(std::u32string_view cluster);
  void EraseLast();
  void EraseAll();

  Screen& screen_;
  CharacterSet set_;
  std::string text_;         // as typed: UTF-8, or one byte per character
  std::vector<Typed> typed_;  // each character of text_
};

}  // namespace mvz::terminal
