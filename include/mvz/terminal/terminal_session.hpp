// The real terminal: raw mode for our own line editor, the signals a terminal
// program must answer, and giving the terminal back on every way out.
#pragma once

#include <unistd.h>

#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "mvz/system/file_handle.hpp"
#include "mvz/system/wait.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/wait_beacon.hpp"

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
  // Whether the program holds the output terminal's screen, which a fatal
  // signal then hands back (HandBackBytes) before the program ends.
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
  // Gives the terminal its modes back; safe to call more than once.
  void Restore();
  // Ends the program by `signal`, as if it had never been caught.
  [[noreturn]] static void EndBySignal(int signal);

 private:
  void EnterRawMode();

  int input_;
  int output_;
  TerminalTraits traits_;
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  system::FileHandle writable_;        // the output opened anew, without blocking
  system::FileHandle writableErrors_;  // standard error opened anew, without blocking
};

// Keys read from a file descriptor: the keyboard in raw mode, or a pipe or a
// file whose lines are echoed as if typed.
class TerminalKeyInput : public KeyInput {
 public:
  TerminalKeyInput(TerminalSession& session, int input, CharacterSet set = CharacterSet::Utf8,
                   bool strayBytesAreLatin1 = false)
      : session_(session), input_(input), decoder_(set, strayBytesAreLatin1) {}

  Key NextKey() override;
  [[nodiscard]] bool HasKeysAtHand() const override { return !keys_.empty(); }
  // Where the waits are told (wait_beacon.hpp); the beacon outlives the keys.
  void TellWaitsTo(WaitBeacon* beacon) { beacon_ = beacon; }
  void LineWaitBegins() override {
    if (beacon_ != nullptr) beacon_->Tell('L');
  }
  void WindowWaitBegins() override {
    if (beacon_ != nullptr) beacon_->Tell('D');
  }
  void Suspend() override { session_.Suspend(); }
  WaitEnd WaitForDevice(int fd, short events, system::Deadline deadline) override;

 private:
  void ReadSome();
  // Ctrl-C, Ctrl-Z or Ctrl-L among the keys read ahead, which end a wait
  // for a device at once (Ctrl-Z and Ctrl-L are taken from them).
  std::optional<WaitEnd> EndAmongKeys();
  // One wait, on the input (watched[0], filled in here unless the input has
  // ended) and watched[1]; a repaint after a stop takes the terminal's modes
  // again.
  WaitEnd Wait(std::span<system::Watch, 2> watched, system::Deadline deadline);

  TerminalSession& session_;
  int input_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool closed_ = false;
  WaitBeacon* beacon_ = nullptr;
};

// Bytes to a file descriptor, whole. With a `session`, the output is its
// terminal, with its traits. An output that takes no more for the moment (a
// terminal or a pipe nobody reads) is waited for on `keys`, where Ctrl-C and
// the signals end the wait, and what ended it goes to the handler the console
// gave (HandWaitsTo). A write that fails ends the run with a disk write error
// (101), unless the run is ending already: what is left is then dropped.
class FdOutput : public OutputSink {
 public:
  explicit FdOutput(int fd, const TerminalSession* session = nullptr, TerminalKeyInput* keys = nullptr)
      : fd_(fd), session_(session), keys_(keys) {}
  void Write(std::string_view bytes) override;
  // Only a terminal has a size: anything else is not asked, at every frame.
  [[nodiscard]] std::optional<WindowSize> Size() const override {
    if (session_ != nullptr && !session_->OutputIsTerminal()) return std::nullopt;
    return WindowSizeOf(fd_);
  }
  [[nodiscard]] const TerminalTraits& Traits() const override {
    return session_ != nullptr ? session_->Traits() : OutputSink::Traits();
  }
  void NoteScreenTaken(bool taken) override {
    if (session_ != nullptr) TerminalSession::NoteScreenTaken(taken);
  }
  void EndingRun() override { ending_ = true; }
  void HandWaitsTo(WaitHandler handler) override { handler_ = std::move(handler); }
  // Where the bytes written are counted for the waits told (wait_beacon.hpp).
  void CountFor(WaitBeacon* beacon) { beacon_ = beacon; }

 private:
  // Until the output takes more: false to give up.
  bool WaitUntilWritable();

  int fd_;
  const TerminalSession* session_;
  TerminalKeyInput* keys_;
  WaitHandler handler_;
  WaitBeacon* beacon_ = nullptr;
  bool ending_ = false;
  bool broken_ = false;
};

}  // namespace mvz::terminal
