#include "signal_defaults.hpp"

#include <signal.h>

namespace mvz::testing {

void ResetSignalsAsAShellDoes() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int number = 1; number < NSIG; ++number) {
    if (number == SIGKILL || number == SIGSTOP) continue;
    sigaction(number, &standard, nullptr);  // fails harmlessly for numbers that are not signals
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace mvz::testing
