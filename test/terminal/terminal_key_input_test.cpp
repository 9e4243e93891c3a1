// Keys read from a real descriptor, with the program's signal handling in
// force. Each case runs in a child process of its own, since the session
// installs handlers and blocks signals for the whole process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "mvz/system/run_error.hpp"
#include "mvz/terminal/fd_output.hpp"
#include "mvz/terminal/terminal_key_input.hpp"
#include "mvz/terminal/terminal_session.hpp"

namespace mvz::terminal {
namespace {

// Gives the child a pipe holding `typed` (closed after it) as its keyboard.
int PipeHolding(const std::string& typed) {
  int ends[2];
  if (pipe(ends) != 0) _exit(90);
  if (write(ends[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) _exit(91);
  close(ends[1]);
  return ends[0];
}

struct QueuedSignalCase {
  const char* what;
  int signal;
  int exitCode;  // what the child reports for the outcome it saw
};

// The codes the child reports.
constexpr int SawStop = 10;
constexpr int SawInterrupt = 11;
constexpr int SawNextKey = 12;

[[noreturn]] void ReadKeysThenSignal(int number) {
  const int keyboard = PipeHolding("abc\r");
  TerminalSession session(keyboard, STDOUT_FILENO);
  TerminalKeyInput keys(session, keyboard);
  if (keys.NextKey() != Key{KeyKind::Character, U'a'}) _exit(92);
  if (!keys.HasKeysAtHand()) _exit(93);  // the rest is queued, read in the same go
  raise(number);                         // blocked outside a wait: left pending
  const Key key = keys.NextKey();
  switch (key.end) {
    case WaitEnd::Interrupt: _exit(SawInterrupt);
    case WaitEnd::Terminate: _exit(number == SIGTERM ? SawStop : 94);
    case WaitEnd::HangUp: _exit(number == SIGHUP ? SawStop : 94);
    default: _exit(SawNextKey);
  }
}

TEST(TerminalKeyInput, SignalTakesEffectBeforeQueuedKeys) {
  const QueuedSignalCase cases[] = {
      {"SIGTERM", SIGTERM, SawStop},
      {"SIGHUP", SIGHUP, SawStop},
      {"SIGINT", SIGINT, SawInterrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(ReadKeysThenSignal(c.signal), ::testing::ExitedWithCode(c.exitCode), "");
  }
}

[[noreturn]] void ReadAll(const std::string& typed) {
  const int keyboard = PipeHolding(typed);
  TerminalSession session(keyboard, STDOUT_FILENO);
  TerminalKeyInput keys(session, keyboard);
  std::string text;
  for (;;) {
    const Key key = keys.NextKey();
    if (key.end == WaitEnd::InputClosed) break;
    if (key.end == WaitEnd::Suspend) _exit(95);  // would stop the process
    text += key.kind == KeyKind::Character ? static_cast<char>(key.character) : '|';
  }
  _exit(text == "12|3" ? 0 : 96);
}

TEST(TerminalKeyInput, CharacterTwentySixEndsPipedInput) {
  EXPECT_EXIT(ReadAll("12\r3\x1a" "4\r5\r"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mvz::terminal

namespace mvz::terminal {
namespace {

// A wait for a device (a printer that takes no data) watches the keyboard
// too: Ctrl-C ends it, Ctrl-L repaints, other keys are kept for the line.
[[noreturn]] void WaitForADeviceWhileTyping(const std::string& typed, WaitEnd expected,
                                            bool keysKept) {
  const int keyboard = PipeHolding(typed);
  int never[2];
  if (pipe(never) != 0) _exit(90);  // nothing is ever written to it
  TerminalSession session(keyboard, STDOUT_FILENO);
  TerminalKeyInput keys(session, keyboard);
  const WaitEnd woken = keys.WaitForDevice(never[0], POLLIN, system::Deadline::In(200));
  if (woken != expected) _exit(97);
  _exit(keys.HasKeysAtHand() == keysKept ? 0 : 98);
}

TEST(TerminalKeyInput, KeysDuringADeviceWait) {
  const struct {
    const char* what;
    const char* typed;
    WaitEnd wake;
    bool keysKept;
  } cases[] = {
      {"Ctrl-C", "a\x03", WaitEnd::Interrupt, true},
      {"Ctrl-L", "\x0c", WaitEnd::Repaint, false},
      {"Ctrl-L among letters", "a\x0c" "b", WaitEnd::Repaint, true},
      {"letters", "ab", WaitEnd::Deadline, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(WaitForADeviceWhileTyping(c.typed, c.wake, c.keysKept), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace mvz::terminal
