// A moment to wait until, for the waits that take a timeout in milliseconds
// (poll, ppoll): how long is left is worked out in one place.
#pragma once

#include <algorithm>
#include <chrono>

namespace mvz::system {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // `timeoutMs` from now; a negative timeout never passes.
  static Deadline In(int timeoutMs) {
    return timeoutMs < 0 ? Deadline() : Deadline(Clock::now() + std::chrono::milliseconds(timeoutMs));
  }
  static Deadline Never() { return Deadline(); }
  static Deadline At(Clock::time_point when) { return Deadline(when); }

  // The earlier of the two.
  [[nodiscard]] Deadline Sooner(Deadline other) const { return Deadline(std::min(when_, other.when_)); }
  [[nodiscard]] bool Endless() const { return when_ == Clock::time_point::max(); }
  [[nodiscard]] bool Passed() const { return when_ != Clock::time_point::max() && Clock::now() >= when_; }
  // What is left, rounded up to whole milliseconds (0 once passed), or -1
  // for a deadline that never passes: what poll takes.
  [[nodiscard]] int MillisecondsLeft() const {
    if (when_ == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when_ - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
  }

 private:
  Deadline() = default;
  explicit Deadline(Clock::time_point when) : when_(when) {}

  Clock::time_point when_ = Clock::time_point::max();
};

}  // namespace mvz::system
