#include "terminal/script_input.hpp"

#include <utility>

#include "terminal/end_of_text.hpp"

namespace mvz::terminal {

ScriptKeyInput::ScriptKeyInput(std::string_view bytes, std::function<void()> onLineWait)
    : onLineWait_(std::move(onLineWait)) {
  KeyDecoder decoder;
  // As in a pipe, a character 26 ends the text.
  bytes = bytes.substr(0, bytes.find(EndOfTextMark));
  for (char c : bytes) decoder.Feed(static_cast<unsigned char>(c), keys_);
  decoder.Flush(keys_);
}

Key ScriptKeyInput::NextKey() {
  if (keys_.empty()) return Key{KeyKind::InputClosed};
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptKeyInput::LineWaitBegins() {
  if (onLineWait_) onLineWait_();
}

}  // namespace mvz::terminal
