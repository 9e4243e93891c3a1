// The tests' side of the platform library's failure seam (call_seam.hpp):
// while a schedule is armed it counts every system call of each kind, and
// fails the ones it was given. A test program that links this file gets
// this answer instead of the program's, which makes every call.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "system/call_seam.hpp"

namespace mvz::testing {

struct PlannedFailure {
  system::CallKind kind{};
  std::uint64_t call = 1;  // which call of its kind fails, counted from 1
  system::InjectedFailure failure{};
  bool andEveryLater = false;  // every later call of the kind fails too
};

// Armed from construction to destruction; one at a time.
class FailureSchedule {
 public:
  explicit FailureSchedule(std::vector<PlannedFailure> planned = {});
  ~FailureSchedule();
  FailureSchedule(const FailureSchedule&) = delete;
  FailureSchedule& operator=(const FailureSchedule&) = delete;

  // Runs `action` once, just before the first failure is given: what another
  // program does at that very moment (a rename over the file being read).
  void Meanwhile(std::function<void()> action) { meanwhile_ = std::move(action); }

  // How many calls of `kind` were asked about so far.
  [[nodiscard]] std::uint64_t Calls(system::CallKind kind) const;
  // How many calls were failed so far.
  [[nodiscard]] std::uint64_t FailuresGiven() const;

  // For the seam.
  std::optional<system::InjectedFailure> Next(system::CallKind kind);

 private:
  std::vector<PlannedFailure> planned_;
  std::array<std::uint64_t, system::CallKinds> calls_{};
  std::uint64_t given_ = 0;
  std::function<void()> meanwhile_;
};

// The name of a kind, for the tests' messages.
std::string NameOf(system::CallKind kind);

}  // namespace mvz::testing
