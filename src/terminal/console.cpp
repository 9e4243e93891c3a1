#include "mvz/terminal/console.hpp"

#include <algorithm>
#include <cerrno>

#include "mvz/system/deadline.hpp"
#include "mvz/system/number_syntax.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/system/wait.hpp"
#include "mvz/terminal/fresh_line.hpp"
#include "mvz/terminal/utf8.hpp"
#include "terminal/character_kind.hpp"
#include "terminal/line_editor.hpp"

namespace mvz::terminal {

Console::Console(KeyInput& keys, OutputSink& output, CharacterSet set)
    : keys_(keys), output_(output), set_(set), renderer_(set, MayEraseDisplay(output.Traits())) {
  HandOutputWaits(output_);
}

Console::~Console() { output_.HandWaitsTo({}); }

void Console::HandOutputWaits(OutputSink& other) {
  other.HandWaitsTo([this](WaitEnd end) { return ActOn(end, WaitPlace::Output); });
}

void Console::ClearScreen() {
  started_ = true;
  screen_.Clear();
  noticeRow_ = 0;  // a notice up goes with the screen it was on
}

void Console::MoveCursor(int column, int row) { screen_.MoveCursor(column, row); }

void Console::SetTextColor(Colour colour) { screen_.SetColour(colour); }

void Console::WriteText(std::string_view text) {
  started_ = true;
  PutText(text);
}

void Console::PutText(std::string_view text, int lastColumn) {
  CharacterBreaks breaks;
  for (std::size_t i = 0; i < text.size();) {
    // The quiz's own texts are ASCII, written a run at a time.
    i += screen_.PutAscii(text.substr(i), lastColumn);
    if (i == text.size()) return;
    // Names may hold UTF-8: each character in the cells it takes, its marks
    // with it, "?" for what is not one or cannot be shown.
    const Utf8Character c = DecodeCharacter(text.substr(i), set_);
    i += c.length;
    if (!breaks.StartsNew(c.valid ? c.codepoint : char32_t{0x110000}) && c.valid && c.codepoint >= 0x80 &&
        set_ == CharacterSet::Utf8 && KindOf(c.codepoint) != CharacterKind::Mark) {
      continue;  // joined to the character before (an emoji sequence): shown as it is typed, by its first part
    }
    if (screen_.Cursor().column + CellsOf(c, set_) - 1 > lastColumn) return;
    if (c.codepoint < 0x80) {
      screen_.Put(c.codepoint >= 0x20 && c.codepoint < 0x7F ? c.codepoint : U' ');
      continue;
    }
    const CharacterKind kind = !c.valid ? CharacterKind::Ignored
                               : set_ == CharacterSet::SingleByte ? CharacterKind::Narrow
                                                                  : KindOf(c.codepoint);
    switch (kind) {
      case CharacterKind::Narrow: screen_.Put(c.codepoint); break;
      case CharacterKind::Wide: screen_.PutWide(c.codepoint); break;
      case CharacterKind::Mark:
        if (!screen_.AddMark(c.codepoint)) screen_.Put(U'?');
        break;
      case CharacterKind::Ignored: screen_.Put(U'?'); break;
    }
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
    const Key key = keys_.NextKey();
    if (const std::optional<WaitEnd> end = editor.Feed(key)) {
      if (*end == WaitEnd::Ready) return editor.Line();
      ActOn(*end, WaitPlace::Line);  // the input has ended: the run ends with it
    } else if (!key.IsKey()) {
      ActOn(key.end, WaitPlace::Line);
      WaitForLargeEnoughWindow();  // a resize may have made it too small
    }
    if (!keys_.HasKeysAtHand()) Flush();
  }
}

void Console::WaitForLargeEnoughWindow() {
  bool noticeShown = false;
  for (auto size = output_.Size(); size && !IsLargeEnough(*size); size = output_.Size()) {
    Send(SmallWindowNotice(*size, MayEraseDisplay(output_.Traits()), set_));
    noticeShown = true;
    keys_.WindowWaitBegins();
    // Only a resize, a stop or the end of the input end the wait: keys typed
    // meanwhile are dropped.
    Key key = keys_.NextKey();
    while (key.IsKey()) key = keys_.NextKey();
    ActOn(key.end, WaitPlace::Line);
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
    while (start < rest.size() && system::IsBlank(rest[start])) ++start;
    if (start == rest.size()) {  // the line has ended: wait for another
      lineOpen_ = false;
      continue;
    }
    std::size_t end = start;
    while (end < rest.size() && !system::IsBlank(rest[end])) ++end;
    if (auto number = system::ParseNumberWord(rest.substr(start, end - start))) {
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
  if (!started_ || !output_.ShowsFrames()) return;
  const WindowSize window = output_.Size().value_or(WindowSize{ScreenColumns, ScreenRows});
  std::string bytes = renderer_.Render(screen_, std::min(window.rows, ScreenRows), window);
  if (!bytes.empty()) Send(bytes);
}

void Console::Send(std::string_view bytes) {
  const TerminalTraits& traits = output_.Traits();
  if (traits.ownsScreen && !screenTaken_) {
    output_.NoteScreenTaken(true);
    screenTaken_ = true;
    output_.Write(traits.enterAlternateScreen);
  }
  output_.Write(bytes);
}

void Console::HandOver() {
  if (!output_.Traits().ownsScreen) {
    if (output_.ShowsFrames()) output_.Write(renderer_.Release(screen_));
    return;
  }
  // The picture goes with the screen; the next frame paints it all again.
  renderer_.Invalidate();
  if (!screenTaken_) return;
  output_.Write(HandBackBytes(output_.Traits()));
  screenTaken_ = false;
  output_.NoteScreenTaken(false);
}

int Console::WindowRows() const {
  const auto size = output_.Size();
  return size ? size->rows : ScreenRows;
}

void Console::ShowFailureMessage(std::string_view message) {
  if (output_.Traits().ownsScreen) {
    // On the terminal's own screen, where it stays in view after the end.
    HandOver();
    output_.Write(FreshLineBytes(output_.Size()) + std::string(message) + "\r\n");
    return;
  }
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
  if (output_.Traits().ownsScreen) {
    HandOver();
    output_.Write(FreshLineBytes(output_.Size()) + "^C\r\n");
    return;
  }
  started_ = true;
  screen_.SetColour(Colour::LightGrey);
  WriteLine("^C");
  Flush();
}

WaitEnd KeyInput::WaitForDevice(int fd, short events, system::Deadline deadline) {
  return EndOf(system::WaitFor(fd, events, deadline));
}

bool Console::WaitForDevice(int fd, short events, int timeoutMs) {
  const system::Deadline deadline = system::Deadline::In(timeoutMs);
  for (;;) {
    const WaitEnd end = keys_.WaitForDevice(fd, events, deadline);
    if (end == WaitEnd::Ready) return true;
    if (end == WaitEnd::Deadline) return false;
    ActOn(end, WaitPlace::Device);
    Flush();  // the picture again, while the wait goes on
  }
}

void Console::ShowNotice(std::string_view text) {
  HideNotice();
  started_ = true;
  const Position cursor = screen_.Cursor();
  const Colour colour = screen_.CurrentColour();
  noticeRow_ = std::clamp(WindowRows(), 1, ScreenRows);
  noticeText_ = text;
  for (int column = 1; column <= ScreenColumns; ++column) {
    covered_[static_cast<std::size_t>(column - 1)] = screen_.At(column, noticeRow_);
  }
  screen_.MoveCursor(1, noticeRow_);
  screen_.SetColour(Colour::LightGrey);
  // Short of the last column, where a character would scroll the screen.
  PutText(text, ScreenColumns - 1);
  screen_.MoveCursor(cursor.column, cursor.row);
  screen_.SetColour(colour);
  Flush();
}

void Console::PlaceNoticeOnTheLastRow() {
  if (noticeRow_ == 0 || noticeRow_ == std::clamp(WindowRows(), 1, ScreenRows)) return;
  const std::string text = noticeText_;
  ShowNotice(text);
}

void Console::HideNotice() {
  if (noticeRow_ == 0) return;
  // The whole row: writing the notice may have blanked half of a two-cell
  // character just past it.
  for (int column = 1; column <= ScreenColumns; ++column) {
    screen_.Restore(column, noticeRow_, covered_[static_cast<std::size_t>(column - 1)]);
  }
  noticeRow_ = 0;
  Flush();
}

void Console::Release() {
  if (!started_) return;
  HandOver();
}

const TerminalTraits& OutputSink::Traits() const {
  static const TerminalTraits notATerminal;
  return notATerminal;
}

}  // namespace mvz::terminal
