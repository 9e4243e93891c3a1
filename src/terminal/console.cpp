#include "terminal/console.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "terminal/ansi.hpp"
#include "terminal/line_editor.hpp"
#include "terminal/number_syntax.hpp"
#include "terminal/utf8.hpp"

namespace mvz::terminal {
namespace {

// The end of the keyboard input (Ctrl-D, the end of a script), at a line or
// while the window is too small.
RunError InputEnded(SourcePlace where = SourcePlace::Here()) {
  return RunError(ErrorCode::DiskRead,
                  Translated("the keyboard input ended before the quiz did; every answer is a line ended "
                             "with Enter"),
                  where);
}

}  // namespace

void Console::ClearScreen() {
  started_ = true;
  screen_.Clear();
}

void Console::MoveCursor(int column, int row) { screen_.MoveCursor(column, row); }

void Console::SetTextColor(Colour colour) { screen_.SetColour(colour); }

void Console::WriteText(std::string_view text) {
  started_ = true;
  for (std::size_t i = 0; i < text.size();) {
    // Names may hold UTF-8: one cell per character, "?" for what is not one.
    const Utf8Character c = DecodeCharacter(text.substr(i), set_);
    if (c.codepoint < 0x80) {
      screen_.Put(c.codepoint >= 0x20 && c.codepoint < 0x7F ? c.codepoint : U' ');
    } else {
      screen_.Put(c.valid && IsSingleCellCharacter(c.codepoint) ? c.codepoint : U'?');
    }
    i += c.length;
  }
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  screen_.NewLine();
}

std::string Console::ReadLine() {
  started_ = true;
  WaitForLargeEnoughWindow();
  Flush();
  keys_.LineWaitBegins();
  LineEditor editor(screen_, set_);
  for (;;) {
    switch (editor.Feed(keys_.NextKey())) {
      case EditOutcome::Editing:
        break;
      case EditOutcome::Done:
        return editor.Line();
      case EditOutcome::EndOfInput:
        throw InputEnded();
      case EditOutcome::Interrupt:
        throw CtrlBreak{};
      case EditOutcome::Suspend:
        output_.Write(renderer_.Release(screen_));
        keys_.Suspend();
        [[fallthrough]];
      case EditOutcome::Repaint:
        renderer_.Invalidate();
        WaitForLargeEnoughWindow();  // a resize may have made it too small
        break;
    }
    if (!keys_.HasKeysAtHand()) Flush();
  }
}

void Console::WaitForLargeEnoughWindow() {
  bool noticeShown = false;
  for (auto size = output_.Size(); size && !IsLargeEnough(*size); size = output_.Size()) {
    output_.Write(SmallWindowNotice(*size));
    noticeShown = true;
    // Only a resize, a stop or the end of the input end the wait.
    for (bool resized = false; !resized;) {
      switch (keys_.NextKey().kind) {
        case KeyKind::Repaint: resized = true; break;
        case KeyKind::Interrupt: throw CtrlBreak{};
        case KeyKind::InputClosed: throw InputEnded();
        case KeyKind::Suspend:
          output_.Write(ansi::ResetAndShowCursor);  // hand the terminal back while stopped
          keys_.Suspend();
          resized = true;
          break;
        default: break;
      }
    }
  }
  if (noticeShown) renderer_.Invalidate();
}

std::int16_t Console::ReadNumber() {
  for (;;) {
    if (!lineOpen_) {
      pendingLine_ = ReadLine();
      pendingAt_ = 0;
      lineOpen_ = true;
    }
    std::string_view rest(pendingLine_);
    rest.remove_prefix(pendingAt_);
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    if (start == rest.size()) {  // the line has ended: wait for another
      lineOpen_ = false;
      continue;
    }
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    if (auto number = ParseNumberWord(rest.substr(start, end - start))) {
      pendingAt_ += end;
      return *number;
    }
    // A typing slip at the keyboard costs nothing: the line is passed over
    // like an empty one and the read waits for a line that holds a number.
    lineOpen_ = false;
  }
}

void Console::SkipRestOfLine() { lineOpen_ = false; }

std::int16_t Console::ReadNumberLine() {
  const std::int16_t number = ReadNumber();
  SkipRestOfLine();
  return number;
}

char Console::ReadLetterLine() {
  const std::string line = ReadLine();
  if (!line.empty()) return line.front();
  ReadLine();  // the empty line's carriage return was the letter; skip one more line
  return '\r';
}

std::string Console::ReadTextLine(std::size_t limit) {
  return std::string(FirstCharacters(ReadLine(), limit, set_));
}

void Console::PauseHidden() {
  SetTextColor(Colour::Black);
  ReadLetterLine();
}

void Console::Flush() {
  if (!started_) return;
  std::string bytes = renderer_.Render(screen_);
  if (!bytes.empty()) output_.Write(bytes);
}

void Console::ShowFailureMessage(std::string_view message) {
  if (!started_) {
    // Nothing was drawn: the message alone, as plain text.
    output_.Write(std::string(message) + "\n");
    return;
  }
  screen_.SetColour(Colour::LightGrey);
  if (screen_.Cursor().column != 1) screen_.NewLine();
  WriteLine(message);
  Flush();
}

void Console::ShowBreak() {
  started_ = true;
  screen_.SetColour(Colour::LightGrey);
  WriteLine("^C");
  Flush();
}

KeyInput::DeviceWake KeyInput::WaitForDevice(int fd, short events, int timeoutMs) {
  // Without a keyboard of its own (a test's script) only the device is watched.
  pollfd watched{fd, events, 0};
  for (;;) {
    const int ready = poll(&watched, 1, timeoutMs);
    if (ready > 0) return DeviceWake::Ready;
    if (ready == 0) return DeviceWake::Timeout;
    if (errno != EINTR) return DeviceWake::Ready;  // let the device's own call report it
  }
}

bool Console::WaitForDevice(int fd, short events, int timeoutMs) {
  for (;;) {
    switch (keys_.WaitForDevice(fd, events, timeoutMs)) {
      case KeyInput::DeviceWake::Ready: return true;
      case KeyInput::DeviceWake::Timeout: return false;
      case KeyInput::DeviceWake::Interrupt: throw CtrlBreak{};
      case KeyInput::DeviceWake::Suspend:
        output_.Write(renderer_.Release(screen_));
        keys_.Suspend();
        [[fallthrough]];
      case KeyInput::DeviceWake::Repaint:
        // The wait starts over, which a resumed program may well afford.
        renderer_.Invalidate();
        Flush();
        break;
    }
  }
}

void Console::ShowNotice(std::string_view text) {
  HideNotice();
  started_ = true;
  const Position cursor = screen_.Cursor();
  const Colour colour = screen_.CurrentColour();
  // Short of the last column, where a character would scroll the screen.
  noticeLength_ = std::min(text.size(), static_cast<std::size_t>(ScreenColumns - 1));
  screen_.MoveCursor(1, ScreenRows);
  screen_.SetColour(Colour::LightGrey);
  for (std::size_t i = 0; i < noticeLength_; ++i) {
    covered_[i] = screen_.At(static_cast<int>(i) + 1, ScreenRows);
    const auto c = static_cast<unsigned char>(text[i]);
    screen_.Put(c >= 0x20 && c < 0x7F ? c : U' ');
  }
  screen_.MoveCursor(cursor.column, cursor.row);
  screen_.SetColour(colour);
  Flush();
}

void Console::HideNotice() {
  if (noticeLength_ == 0) return;
  const Position cursor = screen_.Cursor();
  const Colour colour = screen_.CurrentColour();
  screen_.MoveCursor(1, ScreenRows);
  for (std::size_t i = 0; i < noticeLength_; ++i) {
    screen_.SetColour(covered_[i].colour);
    screen_.Put(covered_[i].character);
  }
  noticeLength_ = 0;
  screen_.MoveCursor(cursor.column, cursor.row);
  screen_.SetColour(colour);
  Flush();
}

void Console::Release() {
  if (!started_) return;
  output_.Write(renderer_.Release(screen_));
}

}  // namespace mvz::terminal
