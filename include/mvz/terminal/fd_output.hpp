// The screen's bytes (and standard error's) written to their descriptor.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "mvz/terminal/console.hpp"
#include "mvz/terminal/terminal_key_input.hpp"
#include "mvz/terminal/terminal_session.hpp"
#include "mvz/terminal/wait_beacon.hpp"
#include "mvz/terminal/window_size.hpp"

namespace mvz::terminal {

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
