#include "terminal/line_editor.hpp"

#include "terminal/utf8.hpp"

namespace mvz::terminal {

EditOutcome LineEditor::Feed(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character:
      Insert(key.character);
      return EditOutcome::Editing;
    case KeyKind::Backspace:
      EraseLast();
      return EditOutcome::Editing;
    case KeyKind::Escape:
      EraseAll();
      return EditOutcome::Editing;
    case KeyKind::Enter:
      screen_.NewLine();
      return EditOutcome::Done;
    case KeyKind::EndOfFile:
      return length_ == 0 ? EditOutcome::EndOfInput : EditOutcome::Editing;
    case KeyKind::InputClosed:
      // A last line without its line end still counts as a line.
      if (length_ == 0) return EditOutcome::EndOfInput;
      screen_.NewLine();
      return EditOutcome::Done;
    case KeyKind::Interrupt:
      return EditOutcome::Interrupt;
    case KeyKind::Suspend:
      return EditOutcome::Suspend;
    case KeyKind::Repaint:
      return EditOutcome::Repaint;
  }
  return EditOutcome::Editing;
}

void LineEditor::Insert(char32_t character) {
  const bool tab = character == U'\t';
  if (length_ >= LineCapacity || (!tab && !IsSingleCellCharacter(character))) return;
  AppendCharacter(text_, character, set_);
  ++length_;
  screen_.Put(tab ? U' ' : character);  // a tab is one blank cell
}

void LineEditor::EraseLast() {
  if (length_ == 0) return;
  std::size_t start = text_.size() - 1;
  while (set_ == CharacterSet::Utf8 && start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) {
    --start;  // back over the continuation bytes
  }
  text_.erase(start);
  --length_;
  screen_.EraseBack();
}

void LineEditor::EraseAll() {
  while (length_ > 0) EraseLast();
}

}  // namespace mvz::terminal
