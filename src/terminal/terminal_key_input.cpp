#include "mvz/terminal/terminal_key_input.hpp"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "mvz/system/end_of_text.hpp"
#include "mvz/system/terminal_calls.hpp"

namespace mvz::terminal {
namespace {

// How long a lone Esc waits for the rest of an escape sequence. Terminals send
// a special key's bytes together, far quicker than anyone types.
constexpr int EscapeTimeoutMs = 50;

}  // namespace

Key TerminalKeyInput::NextKey() {
  for (;;) {
    if (!keys_.empty()) {
      // Keys pasted ahead do not delay a signal: it is taken before the next key.
      if (const auto signalled = system::TakeSignalled()) {
        const WaitEnd end = EndOf(*signalled);
        if (end == WaitEnd::Repaint) session_.TakeModesAgain();
        return Key::Ending(end);
      }
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (closed_) return Key::Ending(WaitEnd::InputClosed);
    const bool escapePending = decoder_.AwaitsRestOfKey() && session_.InputIsTerminal();
    if (beacon_ != nullptr && !escapePending) beacon_->Tell('K');
    std::array<system::Watch, 2> watched{};
    const WaitEnd woken =
        Wait(watched, escapePending ? system::Deadline::In(EscapeTimeoutMs) : system::Deadline::Never());
    switch (woken) {
      case WaitEnd::Ready: ReadSome(); break;
      case WaitEnd::Deadline: decoder_.Flush(keys_); break;
      default: return Key::Ending(woken);  // a signal: the console acts on it
    }
  }
}

WaitEnd TerminalKeyInput::Wait(std::span<system::Watch, 2> watched, system::Deadline deadline) {
  watched[0] = {closed_ ? -1 : input_, POLLIN};
  const WaitEnd woken = EndOf(system::WaitFor(watched, deadline));
  // Continued after a stop: a shell may have changed the modes meanwhile.
  if (woken == WaitEnd::Repaint) session_.TakeModesAgain();
  return woken;
}

std::optional<WaitEnd> TerminalKeyInput::EndAmongKeys() {
  if (std::any_of(keys_.begin(), keys_.end(), [](const Key& key) { return key.end == WaitEnd::Interrupt; })) {
    return WaitEnd::Interrupt;
  }
  for (const WaitEnd taken : {WaitEnd::Suspend, WaitEnd::Repaint}) {
    if (const auto key = std::find(keys_.begin(), keys_.end(), Key::Ending(taken)); key != keys_.end()) {
      keys_.erase(key);
      return taken;
    }
  }
  return std::nullopt;
}

WaitEnd TerminalKeyInput::WaitForDevice(int fd, short events, system::Deadline deadline) {
  if (beacon_ != nullptr && deadline.Endless()) beacon_->Tell('D');
  for (;;) {
    // Ctrl-C typed during the wait ends it, Ctrl-Z suspends, Ctrl-L
    // repaints; other keys wait for their line.
    if (const auto end = EndAmongKeys()) return *end;
    std::array<system::Watch, 2> watched{{{}, {fd, events}}};
    const WaitEnd woken = Wait(watched, deadline);
    if (woken != WaitEnd::Ready) return woken;
    if (!watched[0].ready) return WaitEnd::Ready;
    ReadSome();  // and the device looked at again, after the keys
  }
}

void TerminalKeyInput::ReadSome() {
  std::array<unsigned char, 4096> buffer{};
  const ssize_t count = system::ReadOnce(input_, buffer);
  if (count > 0 && beacon_ != nullptr) beacon_->CountRead(static_cast<std::uint64_t>(count));
  if (count > 0) {
    auto length = static_cast<std::size_t>(count);
    // In a pipe or a file a character 26 ends the text, as in the data files
    // (files made on DOS end with one). Only a terminal's Ctrl-Z suspends.
    const void* mark = session_.InputIsTerminal() ? nullptr : std::memchr(buffer.data(), system::EndOfTextMark, length);
    if (mark != nullptr) length = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - buffer.data());
    for (std::size_t i = 0; i < length; ++i) decoder_.Feed(buffer[i], keys_);
    if (mark != nullptr) {
      decoder_.Flush(keys_);
      closed_ = true;
    }
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of the pipe or file, or a terminal that has hung up.
  decoder_.Flush(keys_);
  closed_ = true;
}

}  // namespace mvz::terminal
