// Keys from the real keyboard, or from a pipe or a file, through the one
// wait (system::WaitFor).
#pragma once

#include <deque>
#include <optional>
#include <span>

#include "mvz/system/deadline.hpp"
#include "mvz/system/wait.hpp"
#include "mvz/terminal/character_set.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/terminal_session.hpp"
#include "mvz/terminal/wait_beacon.hpp"

namespace mvz::terminal {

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

}  // namespace mvz::terminal
