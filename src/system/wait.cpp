/*
 * Waits on descriptors and a deadline while letting signals end the wait. RecordWaitSignal sets a
 * flag, and WaitFor looks at the flags through TakeRecorded before it sleeps in ppoll. An
 * interrupted ppoll goes round the loop again, so the flag and not errno decides what is returned.
 * AskForWaitEnd sets the same flags from ordinary code, and TakeSignalled looks for signals
 * without waiting.
 */
#include "mvz/system/wait.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace mvz::system {
namespace {

// What the handler recorded; the next wait reports it.
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t suspendPending = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t repaintPending = 0;
volatile sig_atomic_t endingSignal = 0;  // SIGTERM or SIGHUP, kept once it came

sigset_t WaitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : WaitSignals) sigaddset(&set, number);
  return set;
}

// Reports one end per call, in a fixed order: with an interrupt and a resize both recorded, the
// first call gives Interrupt and the next gives Resize. An ending signal comes before them and is
// not cleared, so later calls keep reporting it.
std::optional<WaitEnd> TakeRecorded() {
  if (endingSignal != 0) return endingSignal == SIGHUP ? WaitEnd::HangUp : WaitEnd::Terminate;
  const auto take = [](volatile sig_atomic_t& flag) {
    const bool was = flag != 0;
    flag = 0;
    return was;
  };
  if (take(interruptPending)) return WaitEnd::Interrupt;
  if (take(suspendPending)) return WaitEnd::Suspend;
  if (take(resizePending)) return WaitEnd::Resize;
  if (take(repaintPending)) return WaitEnd::Repaint;
  return std::nullopt;
}

}  // namespace

void RecordWaitSignal(int number) {
  switch (number) {
    case SIGINT: interruptPending = 1; break;
    case SIGTSTP: suspendPending = 1; break;
    case SIGWINCH: resizePending = 1; break;
    case SIGCONT: repaintPending = 1; break;
    default: endingSignal = number; break;  // SIGTERM, SIGHUP
  }
}

void AskForWaitEnd(WaitEnd end) {
  switch (end) {
    case WaitEnd::Interrupt: interruptPending = 1; break;
    case WaitEnd::Suspend: suspendPending = 1; break;
    case WaitEnd::Resize: resizePending = 1; break;
    case WaitEnd::Repaint: repaintPending = 1; break;
    case WaitEnd::Terminate: endingSignal = SIGTERM; break;
    case WaitEnd::HangUp: endingSignal = SIGHUP; break;
    case WaitEnd::Ready:
    case WaitEnd::Deadline: break;
  }
}

std::optional<WaitEnd> TakeSignalled() {
  const sigset_t handled = WaitSignalSet();
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  if (std::any_of(WaitSignals.begin(), WaitSignals.end(),
                  [&](int number) { return sigismember(&pending, number) == 1; })) {
    // Taken straight from the pending set, as the handler would have seen them.
    const timespec now{0, 0};
    // The zero timeout makes sigtimedwait poll: it removes one pending signal at a time and
    // returns -1 when none is left, which ends the loop.
    for (int number; (number = sigtimedwait(&handled, nullptr, &now)) > 0;) RecordWaitSignal(number);
  }
  return TakeRecorded();
}

// The ready fields are written only with a Ready result; after another end they keep what they
// held.
WaitEnd WaitFor(std::span<Watch> watches, Deadline deadline) {
  // The run's own mask, with the signals a wait answers let in for the wait.
  sigset_t during;
  sigprocmask(SIG_SETMASK, nullptr, &during);
  for (int number : WaitSignals) sigdelset(&during, number);
  std::vector<pollfd> polled(watches.size());
  for (;;) {
    if (const auto recorded = TakeRecorded()) return *recorded;
    for (std::size_t i = 0; i < watches.size(); ++i) polled[i] = {watches[i].fd, watches[i].events, 0};
    const int left = deadline.MillisecondsLeft();
    const timespec limit{left / 1000, static_cast<long>(left % 1000) * 1000000L};
    // ppoll changes the mask and sleeps in one step. While the caller keeps the wait signals
    // blocked, one that arrives after TakeRecorded stays pending and interrupts ppoll instead of
    // being overlooked during the sleep. A negative time left passes no limit; 1500 ms becomes 1 s
    // and 500000000 ns.
    const int ready = ppoll(polled.data(), polled.size(), left < 0 ? nullptr : &limit, &during);
    if (ready > 0) {
      for (std::size_t i = 0; i < watches.size(); ++i) watches[i].ready = polled[i].revents != 0;
      return WaitEnd::Ready;
    }
    // A timeout that comes before the deadline has passed goes round again with the time that
    // remains.
    if (ready == 0 && deadline.Passed()) return WaitEnd::Deadline;
    if (ready < 0 && errno != EINTR) {
      // The wait itself failed: each descriptor's own call says why.
      for (Watch& watch : watches) watch.ready = watch.fd >= 0;
      return WaitEnd::Ready;
    }
  }
}

}  // namespace mvz::system

namespace mvz::system {

void PauseFor(const Pause& pause, int pauseMs) {
  if (pause) {
    pause(pauseMs);
    return;
  }
  // TakeRecorded has cleared the flag behind an interrupt, so it is set again for the next wait to
  // report; otherwise a Ctrl-C during the pause would be lost.
  if (const WaitEnd end = WaitFor(-1, 0, Deadline::In(pauseMs)); end != WaitEnd::Deadline) AskForWaitEnd(end);
}

}  // namespace mvz::system
