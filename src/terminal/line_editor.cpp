/*
 * Applies keys to one line of text, keeping its bytes, its list of characters and the screen in
 * step. Feed dispatches each key, and Insert and AddMark append to text_, echo through Show and
 * record both in typed_. That record lets EraseLast undo exactly one character, and AddMark relies
 * on it to replace the last one.
 */
#include "terminal/line_editor.hpp"

#include "terminal/character_kind.hpp"
#include "terminal/utf8.hpp"

namespace mvz::terminal {

std::optional<WaitEnd> LineEditor::Feed(const Key& key) {
  if (key.end == WaitEnd::InputClosed) {
    // A last line without its line end still counts as a line.
    if (typed_.empty()) return WaitEnd::InputClosed;
    screen_.NewLine();
    return WaitEnd::Ready;
  }
  if (!key.IsKey()) return std::nullopt;  // the console's to handle
  switch (key.kind) {
    case KeyKind::Character: Insert(key.character); break;
    case KeyKind::Backspace: EraseLast(); break;
    case KeyKind::Escape: EraseAll(); break;
    case KeyKind::Enter:
      screen_.NewLine();
      return WaitEnd::Ready;
    case KeyKind::EndOfFile:
      // Behind some text Ctrl-D changes nothing, and the line goes on.
      if (typed_.empty()) return WaitEnd::InputClosed;
      break;
  }
  return std::nullopt;
}

void LineEditor::Insert(char32_t character) {
  // In a single-byte locale every key is one byte of one cell.
  const CharacterKind kind = set_ == CharacterSet::SingleByte ? CharacterKind::Narrow : KindOf(character);
  if (kind == CharacterKind::Ignored) return;
  if (kind == CharacterKind::Mark) {
    AddMark(character);
    return;
  }
  // Marks have returned above, so a full line still takes them.
  if (typed_.size() >= LineCapacity) return;
  const std::size_t start = text_.size();
  AppendCharacter(text_, character, set_);
  typed_.push_back(Typed{start, Show(std::u32string(1, character))});
}

void LineEditor::AddMark(char32_t mark) {
  if (typed_.empty()) return;  // nothing for it to go with
  std::u32string cluster;
  // Decoding as UTF-8 holds here, since Insert sends no marks in a single-byte locale.
  for (std::string_view rest = std::string_view(text_).substr(typed_.back().start); !rest.empty();) {
    const Utf8Character c = DecodeFirstCharacter(rest);
    cluster += c.codepoint;
    rest.remove_prefix(c.length);
  }
  cluster += mark;
  const std::u32string composed = Composed(cluster);
  // Checked before anything is erased, so a refused mark leaves the line untouched.
  if (composed.empty() || composed.size() > MarksPerCell + 1) return;  // no room for one more in its cell
  EraseLast();
  const std::size_t start = text_.size();
  for (char32_t c : composed) AppendCharacter(text_, c, set_);
  typed_.push_back(Typed{start, Show(composed)});
}

int LineEditor::Show(std::u32string_view cluster) {
  int cells = 1;
  if (KindOf(cluster.front()) == CharacterKind::Wide) {
    // At column 80 the skipped cell counts too, 1 + 2 = 3, so erasing steps back over it.
    cells = screen_.PutWide(cluster.front()) ? 3 : 2;
  } else {
    screen_.Put(cluster.front());
  }
  for (char32_t mark : cluster.substr(1)) screen_.AddMark(mark);
  return cells;
}

void LineEditor::EraseLast() {
  if (typed_.empty()) return;
  // A copy, since pop_back ends the life of the element.
  const Typed last = typed_.back();
  typed_.pop_back();
  text_.erase(last.start);
  for (int cell = 0; cell < last.cells; ++cell) screen_.EraseBack();
}

void LineEditor::EraseAll() {
  while (!typed_.empty()) EraseLast();
}

}  // namespace mvz::terminal
