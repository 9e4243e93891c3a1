/*
 * Polls against a deadline fixed at the start, so a wait broken by a signal goes on with the time
 * left, not the whole timeout.
 */
#include "system/readiness.hpp"

#include <poll.h>

#include <cerrno>

#include "system/deadline.hpp"

namespace mvz::system {

bool WaitUntilReady(int fd, short events, int timeoutMs) {
  const Deadline deadline = Deadline::In(timeoutMs);
  pollfd watched{fd, events, 0};
  for (;;) {
    const int ready = poll(&watched, 1, deadline.MillisecondsLeft());
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

}  // namespace mvz::system
