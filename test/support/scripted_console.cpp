/*
 * Marks each wait by the count of output bytes before it, so that an earlier screen can be rebuilt
 * by feeding that much to a new VtScreen.
 */
#include "scripted_console.hpp"

namespace mvz::testing {

ScriptedConsole::ScriptedConsole(std::string_view typed, std::function<void(std::size_t)> atWait)
    : atWait_(std::move(atWait)),
      keys_(typed,
            [this] {
              // Recorded before the callback, whose first index is therefore 0.
              waits_.push_back(output_.Bytes().size());
              if (atWait_) atWait_(waits_.size() - 1);
            }),
      console_(keys_, output_) {}

ScriptedConsole::ScriptedConsole(const std::vector<std::string>& bursts)
    : keys_(bursts, [this] { waits_.push_back(output_.Bytes().size()); }), console_(keys_, output_) {}

std::unique_ptr<VtScreen> ScriptedConsole::ScreenAtWait(std::size_t index) const {
  auto screen = std::make_unique<VtScreen>();
  // With waits at 10 and 25 bytes, index 1 feeds the first 25; index 2 feeds nothing.
  if (index < waits_.size()) screen->Feed(std::string_view(output_.Bytes()).substr(0, waits_[index]));
  return screen;
}

std::unique_ptr<VtScreen> ScriptedConsole::FinalScreen() const {
  return std::make_unique<VtScreen>(output_.Bytes());
}

std::string Typed(const std::vector<std::string>& lines) {
  std::string typed;
  for (const auto& line : lines) typed += line + "\n";
  return typed;
}

}  // namespace mvz::testing
