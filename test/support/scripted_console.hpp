// A console driven by a script of typed bytes, recording what it sends to the
// terminal and the moment of every wait for a line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/terminal/console.hpp"
#include "terminal/script_input.hpp"
#include "vt_screen.hpp"

namespace mvz::testing {

class StringOutput : public terminal::OutputSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  [[nodiscard]] const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class ScriptedConsole {
 public:
  // `typed` is what the keyboard sends, lines ended by "\n" (or "\r").
  // `atWait`, if given, runs as each wait for a line begins, with its index.
  explicit ScriptedConsole(std::string_view typed, std::function<void(std::size_t)> atWait = {});
  // Typed in bursts, with a pause after each (see ScriptKeyInput).
  explicit ScriptedConsole(const std::vector<std::string>& bursts);

  terminal::Console& Console() { return console_; }
  [[nodiscard]] const std::string& Output() const { return output_.Bytes(); }

  // Number of times the program began to wait for a line.
  [[nodiscard]] std::size_t Waits() const { return waits_.size(); }
  // The terminal as it looked when the program began its `index`-th wait
  // (0-based): the screen the candidate typed that line on.
  [[nodiscard]] std::unique_ptr<VtScreen> ScreenAtWait(std::size_t index) const;
  // The terminal after everything the program sent.
  [[nodiscard]] std::unique_ptr<VtScreen> FinalScreen() const;

 private:
  StringOutput output_;
  std::vector<std::size_t> waits_;  // output size at each wait
  std::function<void(std::size_t)> atWait_;
  terminal::ScriptKeyInput keys_;
  terminal::Console console_;
};

// Lines joined into what the keyboard sends: each followed by "\n".
std::string Typed(const std::vector<std::string>& lines);

}  // namespace mvz::testing
