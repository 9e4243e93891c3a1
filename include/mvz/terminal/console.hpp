// The console every screen talks to: the 80x25 screen, the colour in force and
// line-by-line keyboard input that echoes in that colour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mvz/colour.hpp"
#include "mvz/system/deadline.hpp"
#include "mvz/terminal/character_set.hpp"
#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/renderer.hpp"
#include "mvz/terminal/screen.hpp"
#include "mvz/terminal/screen_clearing.hpp"
#include "mvz/terminal/terminal_traits.hpp"
#include "mvz/terminal/wait_end.hpp"
#include "mvz/terminal/window_size.hpp"

namespace mvz::terminal {

// Where keys come from: the real keyboard, a pipe, or a test's script.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key, waiting for it if need be. Once the input has run dry it
  // keeps answering InputClosed.
  virtual Key NextKey() = 0;
  // True when keys are already at hand, so the echo need not be sent yet.
  [[nodiscard]] virtual bool HasKeysAtHand() const = 0;
  // The program is about to wait for a new line (its screen is complete).
  virtual void LineWaitBegins() {}
  // The same for a wait for a larger window (its notice is complete).
  virtual void WindowWaitBegins() {}
  // Ctrl-Z: stop like any terminal program until continued. The console has
  // already handed the terminal back and repaints afterwards.
  virtual void Suspend() {}

  // Waits, through the one wait, until `fd` (a printer, the output) is ready
  // for the poll `events`, or `deadline` passes (`fd` -1: only the time):
  // Ready or Deadline, or whatever else ended it. The keys and signals that
  // end a line wait end this one too (Ctrl-C, Ctrl-Z and Ctrl-L typed
  // meanwhile among them); other keys typed meanwhile are kept for the next
  // line. Without a keyboard of its own (a test's script) only the device
  // and the signals are watched. Nothing is acted on here (Console::ActOn).
  virtual WaitEnd WaitForDevice(int fd, short events, system::Deadline deadline);
};

// Where the console's bytes go: the terminal, or a test's buffer.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The window's size, where the output is a terminal that tells it.
  [[nodiscard]] virtual std::optional<WindowSize> Size() const { return std::nullopt; }
  // What the terminal can do; by default, output that is no terminal.
  [[nodiscard]] virtual const TerminalTraits& Traits() const;
  // The console is about to take the terminal's screen (true) or has just
  // handed it back (false), so that a fatal signal can hand it back too.
  virtual void NoteScreenTaken(bool /*taken*/) {}
  // The run is ending: from now on a write gets as far as the output takes
  // it, and a key or a signal that ends a wait drops the rest instead of
  // ending the run (which is over) once more.
  virtual void EndingRun() {}
  // False for output that nobody looks at (a fuzzer's): the console then
  // keeps its picture in the model only and renders no frame of it.
  [[nodiscard]] virtual bool ShowsFrames() const { return true; }
  // Where a wait for room in the output hands what ended it, when that was
  // not room: true to wait on, false to drop what is left (the run is
  // ending). It may throw, to end the run. Empty: no more waits handed.
  using WaitHandler = std::function<bool(WaitEnd)>;
  virtual void HandWaitsTo(WaitHandler /*handler*/) {}
};

class Console {
 public:
  Console(KeyInput& keys, OutputSink& output, CharacterSet set = CharacterSet::Utf8);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Another output of the run (standard error) whose waits end as the
  // console's own do.
  void HandOutputWaits(OutputSink& other);

  // Screen.
  void ClearScreen();
  void MoveCursor(int column, int row);
  void SetTextColor(Colour colour);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});

  // Keyboard.
  // A number, by the number rule; the rest of its line is skipped. Empty lines
  // and lines whose next word is not a well-formed number are passed over.
  std::int16_t ReadNumberLine();
  // The same, but leaves the rest of the line for a further ReadNumber.
  std::int16_t ReadNumber();
  // Skips what is left of the line a ReadNumber took its number from.
  void SkipRestOfLine();
  // The first character of a line (its first byte); the rest is skipped. An
  // empty line gives the carriage return (13) and then takes one more line,
  // which is discarded.
  char ReadLetterLine();
  // The characters of a line before its end, at most `limit`, untrimmed.
  std::string ReadTextLine(std::size_t limit);
  // Colour 0, then a letter line that is not used: an invisible pause.
  void PauseHidden();

  // Sends what is not yet on the terminal.
  void Flush();
  // Writes a run-time error message where it stays readable: on a terminal,
  // on its own screen once the program's is handed back; otherwise on a
  // fresh row of the program's screen, in light grey.
  void ShowFailureMessage(std::string_view message);
  // "^C" and a line end, for Ctrl-Break, in the same place.
  void ShowBreak();
  // Hands the terminal back: colours reset, cursor visible, and on a
  // terminal its screen as it was before the program (or blank), with the
  // cursor at the start of a line. Other output gets everything not yet sent.
  void Release();

  // A wait for something other than the keyboard, which Ctrl-C and the
  // signals that end a line wait end too. True once `fd` is ready, false when
  // `timeoutMs` have passed first.
  bool WaitForDevice(int fd, short events, int timeoutMs);
  // Without waiting: ends the run as a wait would if Ctrl-C has been typed or
  // a signal has come that ends it (for long work between two waits).
  void CheckForStop() { (void)WaitForDevice(-1, 0, 0); }
  // The run is over (OutputSink::EndingRun): what is written from now on
  // cannot hold the program up.
  void EndingRun() {
    ending_ = true;
    output_.EndingRun();
  }
  // One line on the last row the candidate sees (row 25, or the window's
  // last row when it has fewer), saying why the program waits, over
  // whatever is there: measured in cells and cut short of the last column.
  // HideNotice puts back what it covered.
  void ShowNotice(std::string_view text);
  void HideNotice();

  [[nodiscard]] const Screen& View() const { return screen_; }

 private:
  std::string ReadLine();
  // Where the program waits: for a line, for a device or a pause (the
  // printer, the lock, the register's end), or for room in its output (in
  // the middle of sending a frame).
  enum class WaitPlace : std::uint8_t { Line, Device, Output };
  // What the run does when a wait ended for another reason than the one it
  // waited for, the same at every wait. Ctrl-C and SIGTERM or SIGHUP end the
  // run (CtrlBreak, StopSignal), and so does the input's end at a line;
  // Ctrl-Z gives the terminal back until the program is continued; after
  // that, a resize or a repaint, the whole picture is drawn again at the
  // next flush. Amid a frame (Output) the screen can be neither handed back
  // nor drawn, so Ctrl-Z and repaints wait for the next wait; once the run
  // is ending, what would end it gives the wait up instead (false).
  bool ActOn(WaitEnd end, WaitPlace place);
  // Writes `text` from the cursor, each character in the cells it takes, up
  // to `lastColumn` (a character that would go past it is left out).
  void PutText(std::string_view text, int lastColumn = ScreenColumns + 1);
  // Everything the program sends goes through here: the first bytes take
  // the terminal's screen (its alternate screen, where there is one).
  void Send(std::string_view bytes);
  // The terminal's screen given back for a while (Ctrl-Z) or for good.
  void HandOver();
  [[nodiscard]] int WindowRows() const;
  // After a resize: a notice shown moves to the window's last row, where a
  // row of the screen beyond the window would be drawn over another.
  void PlaceNoticeOnTheLastRow();
  // While the window is smaller than the screens, shows a notice instead of
  // them and waits for a resize; keys typed meanwhile are dropped. Repaints
  // the screen once the window is large enough again.
  void WaitForLargeEnoughWindow();

  KeyInput& keys_;
  OutputSink& output_;
  CharacterSet set_;  // of what is typed, shown and returned as text
  Screen screen_;
  Renderer renderer_;
  bool started_ = false;      // something has been drawn on the terminal
  bool screenTaken_ = false;  // the terminal's screen is the program's now
  std::string pendingLine_;   // the line a ReadNumber is taking numbers from
  std::size_t pendingAt_ = 0; // where in pendingLine_ the next number starts
  bool lineOpen_ = false;     // pendingLine_ still has unread text
  bool ending_ = false;       // EndingRun: no wait may end the run any more
  int noticeRow_ = 0;         // the row a notice covers, 0 for none
  std::string noticeText_;    // the notice shown there
  std::array<Cell, ScreenColumns> covered_{};  // what the row held before it
};

}  // namespace mvz::terminal
