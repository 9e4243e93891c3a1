// An output that takes no more (a pipe or a terminal nobody reads) is waited
// for where Ctrl-C and the signals that end a key wait end this wait too;
// once the run is ending, they make the write give up instead. Each case runs
// in a child process of its own, with the program's signal handling in force.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "mvz/system/run_error.hpp"
#include "mvz/terminal/fd_output.hpp"
#include "mvz/terminal/terminal_key_input.hpp"
#include "mvz/terminal/terminal_session.hpp"

namespace mvz::terminal {
namespace {

// The codes the child reports.
constexpr int SawStop = 10;
constexpr int SawInterrupt = 11;
constexpr int GaveUp = 12;
constexpr int Wrote = 13;

// A pipe of one page, full; its reader stays open and never reads.
int FullPipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(90);
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string filler(512, 'x');
  while (write(ends[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);  // blocking, as a shell leaves it
  return ends[1];
}

// A keyboard pipe holding `typed`, kept open so that it never ends.
int Keyboard(const std::string& typed) {
  int ends[2];
  if (pipe(ends) != 0 || write(ends[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    _exit(91);
  }
  return ends[0];
}

// Sends `number` to this process a moment from now, from another process.
void SignalSoon(int number) {
  const pid_t self = getpid();
  if (fork() == 0) {
    usleep(50 * 1000);
    kill(self, number);
    _exit(0);
  }
}

// Writes to a full output; with `ending`, as the run's end does. A write
// that never returns is ended by the alarm (the child then dies by SIGALRM).
[[noreturn]] void WriteToAStalledOutput(const std::string& typed, int signal, bool ending) {
  alarm(10);
  const int keyboard = Keyboard(typed);
  TerminalSession session(keyboard, FullPipe());
  TerminalKeyInput keys(session, keyboard);
  FdOutput output(session.OutputFd(), &session, &keys);
  Console console(keys, output);  // what a wait's end does, as in a run
  if (ending) console.EndingRun();
  if (signal != 0) SignalSoon(signal);
  try {
    output.Write(std::string(8192, 'y'));
    output.Write("more");  // dropped at once after a give-up
  } catch (const StopSignal& stop) {
    _exit(stop.signal == signal ? SawStop : 92);
  } catch (const CtrlBreak&) {
    _exit(SawInterrupt);
  }
  _exit(ending ? GaveUp : Wrote);
}

TEST(StalledOutput, KeysAndSignalsEndTheWait) {
  const struct {
    const char* what;
    std::string typed;
    int signal;
    bool ending;
    int outcome;
  } cases[] = {
      {"SIGTERM", "", SIGTERM, false, SawStop},
      {"SIGHUP", "", SIGHUP, false, SawStop},
      {"SIGINT", "", SIGINT, false, SawInterrupt},
      {"Ctrl-C typed", "\x03", 0, false, SawInterrupt},
      {"Ctrl-C typed behind other keys", "abc\x03", 0, false, SawInterrupt},
      {"SIGTERM while the run ends", "", SIGTERM, true, GaveUp},
      {"Ctrl-C typed while the run ends", "\x03", 0, true, GaveUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(WriteToAStalledOutput(c.typed, c.signal, c.ending), ::testing::ExitedWithCode(c.outcome), "");
  }
}

// The output is a descriptor of the program's own: the shared one stays
// blocking, as the shell that handed it over expects.
[[noreturn]] void SharedOutputStaysBlocking() {
  int ends[2];
  if (pipe(ends) != 0) _exit(90);
  const int keyboard = Keyboard("");
  {
    TerminalSession session(keyboard, ends[1]);
    if (session.OutputFd() == ends[1]) _exit(93);
    if ((fcntl(session.OutputFd(), F_GETFL) & O_NONBLOCK) == 0) _exit(94);
    if ((fcntl(ends[1], F_GETFL) & O_NONBLOCK) != 0) _exit(95);
  }
  _exit(0);
}

TEST(StalledOutput, SharedDescriptionIsLeftAsItWas) {
  EXPECT_EXIT(SharedOutputStaysBlocking(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mvz::terminal
