// The real terminal: raw mode for our own line editor, the signals a terminal
// program must answer, and giving the terminal back on every way out.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "terminal/console.hpp"
#include "terminal/key_decoder.hpp"

namespace mvz::terminal {

// Owns the terminal modes and the signal dispositions for the whole run.
// Only one exists at a time. Signals are only recorded by their handlers and
// are let in only while the program waits for input, so a file update is
// never cut short by one; the wait then reports what arrived.
class TerminalSession {
 public:
  // `traits` are those of the terminal on `output`, if it is one.
  TerminalSession(int input, int output, TerminalTraits traits = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  [[nodiscard]] bool InputIsTerminal() const { return inputIsTerminal_; }
  [[nodiscard]] const TerminalTraits& Traits() const { return traits_; }
  // Whether the program holds the output terminal's screen, which a fatal
  // signal then hands back (HandBackBytes) before the program ends.
  static void NoteScreenTaken(bool taken);

  enum class Wake { Input, Device, Timeout, Interrupt, Suspend, Repaint, Stop };
  struct WaitResult {
    Wake wake;
    int signal = 0;  // for Stop: SIGTERM or SIGHUP
  };
  // Waits until the input can be read, a signal arrives, or `timeoutMs`
  // milliseconds pass (a negative value waits for ever). With a `deviceFd`,
  // also until that descriptor is ready for `deviceEvents` (Wake::Device);
  // `watchInput` false leaves the input out (it has ended).
  WaitResult Wait(int timeoutMs, int deviceFd = -1, short deviceEvents = 0, bool watchInput = true);
  // A signal that has arrived but not yet been acted on, taken without
  // waiting: keys already read must not hold back a request to stop.
  [[nodiscard]] std::optional<WaitResult> PendingSignal();

  // Stops the process as Ctrl-Z does and, once continued, sets raw mode again.
  void Suspend();
  // Gives the terminal its modes back; safe to call more than once.
  void Restore();
  // Ends the program by `signal`, as if it had never been caught.
  [[noreturn]] static void EndBySignal(int signal);

 private:
  void EnterRawMode();
  // What the handlers recorded, most urgent first; cleared as it is taken.
  std::optional<WaitResult> TakeRecorded();

  int input_;
  int output_;
  TerminalTraits traits_;
  bool inputIsTerminal_ = false;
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
  void Suspend() override { session_.Suspend(); }
  DeviceWake WaitForDevice(int fd, short events, int timeoutMs) override;

 private:
  void ReadSome();

  TerminalSession& session_;
  int input_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool closed_ = false;
};

// Bytes to a file descriptor, whole. If the terminal has gone away the output
// is dropped: the keyboard's end then ends the run. With a `session`, the
// output is its terminal, with its traits.
class FdOutput : public OutputSink {
 public:
  explicit FdOutput(int fd, const TerminalSession* session = nullptr) : fd_(fd), session_(session) {}
  void Write(std::string_view bytes) override;
  [[nodiscard]] std::optional<WindowSize> Size() const override { return WindowSizeOf(fd_); }
  [[nodiscard]] const TerminalTraits& Traits() const override {
    return session_ != nullptr ? session_->Traits() : OutputSink::Traits();
  }
  void NoteScreenTaken(bool taken) override {
    if (session_ != nullptr) TerminalSession::NoteScreenTaken(taken);
  }

 private:
  int fd_;
  const TerminalSession* session_;
  bool broken_ = false;
};

}  // namespace mvz::terminal
