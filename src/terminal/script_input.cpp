/*
 * Decodes the whole script in the constructor into a queue, which NextKey then empties from the
 * front; once it is empty, every call answers InputClosed.
 */
#include "terminal/script_input.hpp"

#include <array>
#include <utility>

#include "mvz/system/end_of_text.hpp"

namespace mvz::terminal {

// The temporary array lives until the delegated constructor returns, and the span is not kept
// beyond that.
ScriptKeyInput::ScriptKeyInput(std::string_view bytes, std::function<void()> onLineWait)
    : ScriptKeyInput(std::span<const std::string>(std::array{std::string(bytes)}), std::move(onLineWait)) {}

ScriptKeyInput::ScriptKeyInput(std::span<const std::string> bursts, std::function<void()> onLineWait)
    : onLineWait_(std::move(onLineWait)) {
  KeyDecoder decoder;
  for (std::string_view burst : bursts) {
    // As in a pipe, a character 26 ends the text.
    const std::size_t end = burst.find(system::EndOfTextMark);
    for (char c : burst.substr(0, end)) decoder.Feed(static_cast<unsigned char>(c), keys_);
    decoder.Flush(keys_);
    // Later bursts are dropped; keys before the mark stay queued.
    if (end != std::string_view::npos) break;
  }
}

Key ScriptKeyInput::NextKey() {
  if (keys_.empty()) return Key::Ending(WaitEnd::InputClosed);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptKeyInput::LineWaitBegins() {
  if (onLineWait_) onLineWait_();
}

}  // namespace mvz::terminal
