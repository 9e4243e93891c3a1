#include "terminal/slow_wait.hpp"

#include <algorithm>

namespace mvz::terminal {

SlowWait::SlowWait(Console& console, std::string_view notice)
    : console_(console), notice_(notice), noticeDue_(Clock::now() + NoticeDelay) {}

SlowWait::~SlowWait() {
  if (shown_) console_.HideNotice();
}

bool SlowWait::Until(int fd, short events, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    const auto now = Clock::now();
    auto until = timeoutMs < 0 ? Clock::time_point::max() : deadline;
    if (!shown_) until = std::min(until, noticeDue_);
    int left = -1;
    if (until != Clock::time_point::max()) {
      left = static_cast<int>(
          std::max<Clock::rep>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
    }
    if (console_.WaitForDevice(fd, events, left)) return true;
    if (!shown_ && Clock::now() >= noticeDue_) {
      console_.ShowNotice(notice_);
      shown_ = true;
    }
    if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
  }
}

}  // namespace mvz::terminal
