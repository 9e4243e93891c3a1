// The real terminal: raw mode for our own line editor, the signals a terminal
// program must answer, and giving the terminal back on every way out
// (way_out.hpp).
#pragma once

#include <termios.h>
#include <unistd.h>

#include "mvz/system/file_handle.hpp"
#include "mvz/system/wait.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/terminal_traits.hpp"
#include "mvz/terminal/wait_beacon.hpp"
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace mvz::terminal {

// Owns the terminal modes and the signal dispositions for the whole run.
// Only one exists at a time. The signals a wait answers are only recorded by
// their handler and let in only while the program waits (system::WaitFor),
// so a file update is never cut short by one; the wait then reports what
// arrived.
class TerminalSession {
 public:
  // `traits` are those of the terminal on `output`, if it is one.
  TerminalSession(int input, int output, TerminalTraits traits = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  [[nodiscard]] bool InputIsTerminal() const { return inputIsTerminal_; }
  [[nodiscard]] bool OutputIsTerminal() const { return outputIsTerminal_; }
  [[nodiscard]] const TerminalTraits& Traits() const { return traits_; }
  // Whether the program holds the output terminal's screen, which every way
  // out then hands back (HandBackBytes) before the program ends.
  static void NoteScreenTaken(bool taken);
  // Where the screen's bytes go: the output, written without blocking (a
  // descriptor of its own where the output is a terminal or a pipe), so that
  // an output nobody reads is waited for where a signal can end the wait.
  [[nodiscard]] int OutputFd() const { return writable_.IsOpen() ? writable_.Get() : output_; }
  // The same for standard error.
  [[nodiscard]] int ErrorsFd() const { return writableErrors_.IsOpen() ? writableErrors_.Get() : STDERR_FILENO; }

  // Stops the process as Ctrl-Z does and, once continued, sets raw mode again.
  void Suspend();
  // Sets raw mode again after the program was stopped and continued (a
  // shell may have changed the modes meanwhile).
  void TakeModesAgain() { EnterRawMode(); }
  // Undoes what the run changed about the terminal and its outputs (the
  // modes, the shared outputs' flags, a screen not yet handed back); safe to
  // call more than once.
  void Restore();
  // Ends the program by `signal`, as if it had never been caught.
  [[noreturn]] static void EndBySignal(int signal);

 private:
  void EnterRawMode();
  // The outputs shared with others made non-blocking again after a stop.
  void TakeSharedOutputsAgain();

  int input_;
  int output_;
  TerminalTraits traits_;
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  termios modes_{};                    // the input terminal's modes before the run
  system::FileHandle writable_;        // the output opened anew, without blocking
  system::FileHandle writableErrors_;  // standard error opened anew, without blocking
};

}  // namespace mvz::terminal
