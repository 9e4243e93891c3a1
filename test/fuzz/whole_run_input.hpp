// What the targets that play whole test runs share: a screen nobody watches,
// and the input taken as a string of choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "mvz/terminal/console.hpp"

namespace mvz::testing {

// The console's output, dropped: the targets judge the files, not the screen.
class Unwatched : public terminal::OutputSink {
 public:
  void Write(std::string_view /*bytes*/) override {}
  [[nodiscard]] bool ShowsFrames() const override { return false; }
};

// The input, a byte at a time; zeros once it is used up.
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  unsigned Next(unsigned among) { return (at_ < bytes_.size() ? bytes_[at_++] : 0U) % among; }
  [[nodiscard]] bool Left() const { return at_ < bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace mvz::testing
