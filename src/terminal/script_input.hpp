// Keys from a fixed string of bytes, decoded exactly as a pipe's would be.
// Tests and fuzzers drive whole screens with it.
#pragma once

#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "mvz/terminal/console.hpp"

namespace mvz::terminal {

class ScriptKeyInput : public KeyInput {
 public:
  // `onLineWait` runs each time the program begins to wait for a line: the
  // moment a test looks at the screen.
  explicit ScriptKeyInput(std::string_view bytes, std::function<void()> onLineWait = {});
  // Bytes typed in bursts, with a pause after each, as at a keyboard: a
  // burst that ends in Esc ends in the Esc key.
  explicit ScriptKeyInput(std::span<const std::string> bursts, std::function<void()> onLineWait = {});

  Key NextKey() override;
  [[nodiscard]] bool HasKeysAtHand() const override { return !keys_.empty(); }
  void LineWaitBegins() override;

 private:
  std::deque<Key> keys_;
  std::function<void()> onLineWait_;
};

}  // namespace mvz::terminal
