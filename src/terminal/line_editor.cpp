#include "terminal/line_editor.hpp"

#include <algorithm>

#include "mvz/terminal/utf8.hpp"
#include "terminal/character_kind.hpp"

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

std::u32string LineEditor::LastCharacter() const {
  std::u32string cluster;
  if (typed_.empty()) return cluster;
  for (std::string_view rest = std::string_view(text_).substr(typed_.back().start); !rest.empty();) {
    const Utf8Character c = DecodeFirstCharacter(rest);
    cluster += c.codepoint;
    rest.remove_prefix(c.length);
  }
  return cluster;
}

bool LineEditor::JoinsTheLast(char32_t character, CharacterKind kind) const {
  if (typed_.empty() || set_ != CharacterSet::Utf8 || kind == CharacterKind::Mark) return false;
  const std::u32string last = LastCharacter();
  // A joiner is kept only after an emoji, where it joins two into one; after
  // a letter it shows nothing and is left out, like a zero-width space.
  if (kind == CharacterKind::Ignored && !IsPictograph(last.back())) return false;
  CharacterBreaks breaks;
  for (const char32_t c : last) breaks.StartsNew(c);
  return !breaks.StartsNew(character);
}

void LineEditor::Insert(char32_t character) {
  // In a single-byte locale every key is one byte of one cell.
  const CharacterKind kind = set_ == CharacterSet::SingleByte ? CharacterKind::Narrow : KindOf(character);
  if (JoinsTheLast(character, kind)) {
    // Part of the character before it (an emoji after a joiner, a flag's
    // second half, a skin tone): stored with it, whole, and counted with
    // it. The screen keeps showing that character alone, as every terminal
    // shows it alike; the sequence would take two or four cells depending
    // on the terminal.
    if (LastCharacter().size() < MaxCodePointsPerCharacter) AppendCharacter(text_, character, set_);
    return;
  }
  if (kind == CharacterKind::Ignored) return;
  if (kind == CharacterKind::Mark) {
    AddMark(character);
    return;
  }
  if (typed_.size() >= LineCapacity) return;
  const std::size_t start = text_.size();
  AppendCharacter(text_, character, set_);
  typed_.push_back(Typed{start, Show(std::u32string(1, character))});
}

void LineEditor::AddMark(char32_t mark) {
  if (typed_.empty()) return;  // nothing for it to go with
  std::u32string cluster = LastCharacter();
  if (std::any_of(cluster.begin() + 1, cluster.end(), [](char32_t c) { return KindOf(c) != CharacterKind::Mark; })) {
    // An emoji sequence, shown by its first part: the mark is stored with it.
    if (cluster.size() < MaxCodePointsPerCharacter) AppendCharacter(text_, mark, set_);
    return;
  }
  cluster += mark;
  const std::u32string composed = Composed(cluster);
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
