/*
 * Answers, for each system call asked about, whether it goes ahead or fails. InjectedFailureFor
 * takes the mutex and passes the kind to the armed schedule's Next, which counts the call and
 * looks for a matching plan. The constructor, destructor and counters share that mutex.
 */
#include "failure_schedule.hpp"

#include <cstdlib>
#include <mutex>

namespace mvz::testing {
namespace {

// The engine's threads may make calls too.
std::mutex scheduleMutex;
// Not owned: it points at the schedule alive now, and is read and written only under
// scheduleMutex.
FailureSchedule* armed = nullptr;

}  // namespace

FailureSchedule::FailureSchedule(std::vector<PlannedFailure> planned) : planned_(std::move(planned)) {
  const std::lock_guard hold(scheduleMutex);
  if (armed != nullptr) std::abort();  // two schedules at once would count each other's calls
  armed = this;
}

FailureSchedule::~FailureSchedule() {
  const std::lock_guard hold(scheduleMutex);
  armed = nullptr;
}

std::uint64_t FailureSchedule::Calls(system::CallKind kind) const {
  const std::lock_guard hold(scheduleMutex);
  return calls_[static_cast<std::size_t>(kind)];
}

std::uint64_t FailureSchedule::FailuresGiven() const {
  const std::lock_guard hold(scheduleMutex);
  return given_;
}

// Takes no lock itself, so the caller must hold scheduleMutex. The first matching plan wins. With
// call = 3 and andEveryLater, calls 1 and 2 pass and every one from 3 on fails.
std::optional<system::InjectedFailure> FailureSchedule::Next(system::CallKind kind) {
  const std::uint64_t call = ++calls_[static_cast<std::size_t>(kind)];
  for (const PlannedFailure& planned : planned_) {
    if (planned.kind == kind && (planned.call == call || (planned.andEveryLater && call > planned.call))) {
      // The action runs with scheduleMutex held, so it must not call Calls, FailuresGiven or
      // anything that asks InjectedFailureFor: the mutex is not recursive.
      if (++given_ == 1 && meanwhile_) meanwhile_();
      return planned.failure;
    }
  }
  return std::nullopt;
}

std::string NameOf(system::CallKind kind) {
  using system::CallKind;
  switch (kind) {
    case CallKind::Open: return "open";
    case CallKind::Read: return "read";
    case CallKind::Write: return "write";
    case CallKind::Sync: return "fsync";
    case CallKind::Truncate: return "ftruncate";
    case CallKind::Allocate: return "fallocate";
    case CallKind::Rename: return "renameat";
    case CallKind::Link: return "linkat";
    case CallKind::Unlink: return "unlinkat";
    case CallKind::Lock: return "lock";
    case CallKind::Status: return "fstat";
    case CallKind::Ownership: return "fchown/fchmod";
    case CallKind::ProcFolder: return "/proc";
    case CallKind::UnnamedFile: return "O_TMPFILE";
  }
  return "?";
}

}  // namespace mvz::testing

namespace mvz::system {

std::optional<InjectedFailure> InjectedFailureFor(CallKind kind) {
  const std::lock_guard hold(mvz::testing::scheduleMutex);
  if (mvz::testing::armed == nullptr) return std::nullopt;
  return mvz::testing::armed->Next(kind);
}

}  // namespace mvz::system
