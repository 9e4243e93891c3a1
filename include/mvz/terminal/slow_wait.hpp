// A wait that may last (a printer that takes no data, a file another
// candidate holds): after a moment a one-line notice says why the program
// waits, and Ctrl-C or a signal ends it as at the keyboard.
#pragma once

#include <chrono>
#include <string_view>

#include "mvz/system/deadline.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::terminal {

// How long a wait goes unremarked: longer than a printer or a lock takes
// when all is well, short enough that nobody thinks the program has frozen.
inline constexpr std::chrono::milliseconds NoticeDelay{1000};

class SlowWait {
 public:
  // `notice` must outlive the wait (a literal).
  SlowWait(Console& console, std::string_view notice);
  ~SlowWait();  // takes the notice away
  SlowWait(const SlowWait&) = delete;
  SlowWait& operator=(const SlowWait&) = delete;

  // Until `fd` is ready for the poll `events`, or `timeoutMs` pass (negative:
  // no limit; `fd` -1: only the time, for a retry). True when ready.
  bool Until(int fd, short events, int timeoutMs = -1);

 private:
  Console& console_;
  std::string_view notice_;
  system::Deadline noticeDue_;
  bool shown_ = false;
};

}  // namespace mvz::terminal
