/*
 * Waits for a device and, if that takes longer than NoticeDelay from construction, shows a notice
 * that stays until the object is destroyed.
 */
#include "mvz/terminal/slow_wait.hpp"


namespace mvz::terminal {

SlowWait::SlowWait(Console& console, std::string_view notice)
    : console_(console), notice_(notice), noticeDue_(system::Deadline::In(static_cast<int>(NoticeDelay.count()))) {}

SlowWait::~SlowWait() {
  if (shown_) console_.HideNotice();
}

bool SlowWait::Until(int fd, short events, int timeoutMs) {
  const system::Deadline deadline = system::Deadline::In(timeoutMs);
  for (;;) {
    // The first wait stops at whichever comes sooner, so the notice can appear midway and waiting
    // resumes.
    const system::Deadline until = shown_ ? deadline : deadline.Sooner(noticeDue_);
    if (console_.WaitForDevice(fd, events, until.MillisecondsLeft())) return true;
    if (!shown_ && noticeDue_.Passed()) {
      console_.ShowNotice(notice_);
      shown_ = true;
    }
    if (deadline.Passed()) return false;
  }
}

}  // namespace mvz::terminal
