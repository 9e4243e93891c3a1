// The console every screen talks to: the 80x25 screen, the colour in force and
// line-by-line keyboard input that echoes in that colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mvz/colour.hpp"
#include "terminal/character_set.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"
#include "terminal/screen.hpp"
#include "terminal/screen_clearing.hpp"
#include "terminal/terminal_traits.hpp"
#include "terminal/wait_end.hpp"
#include "terminal/window_size.hpp"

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
  // Ctrl-Z: stop like any terminal program until continued. The console has
  // already handed the terminal back and repaints afterwards.
  virtual void Suspend() {}

  // Waits until `fd` (a printer, say) is ready for the poll `events`, or
  // `timeoutMs` pass (negative: no limit; `fd` -1: only the time): Ready or
  // Timeout. The keys and signals that end a line wait end this one too
  // (Interrupt, Suspend, Repaint; SIGTERM and SIGHUP throw StopSignal). Keys
  // typed meanwhile are kept for the next line. Without a keyboard of its
  // own (a test's script) only the device is watched.
  virtual WaitEnd WaitForDevice(int fd, short events, int timeoutMs);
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
};

class Console {
 public:
  Console(KeyInput& keys, OutputSink& output, CharacterSet set = CharacterSet::Utf8)
      : keys_(keys), output_(output), set_(set), renderer_(set, MayEraseDisplay(output.Traits())) {}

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
  void EndingRun() { output_.EndingRun(); }
  // One line on the bottom row saying why the program waits, over whatever
  // is there; HideNotice puts back what it covered.
  void ShowNotice(std::string_view text);
  void HideNotice();

  [[nodiscard]] const Screen& View() const { return screen_; }

 private:
  std::string ReadLine();
  // What every wait does when it ended for another reason than the one it
  // waited for: Ctrl-C and the input's end end the run; Ctrl-Z gives the
  // terminal back until the program is continued; after that or a repaint,
  // the whole picture is drawn again at the next flush.
  void AfterWait(WaitEnd end);
  // Everything the program sends goes through here: the first bytes take
  // the terminal's screen (its alternate screen, where there is one).
  void Send(std::string_view bytes);
  // The terminal's screen given back for a while (Ctrl-Z) or for good.
  void HandOver();
  [[nodiscard]] int WindowRows() const;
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
  std::size_t noticeLength_ = 0;               // cells of the bottom row a notice covers
  std::array<Cell, ScreenColumns> covered_{};  // what the row held before it
};

}  // namespace mvz::terminal
