// tmux and GNU screen as a user meets them: the multiplexer's server with one
// window of 80x25 holding a shell (sh), and a client attached to it on a
// pseudo-terminal of the same size, whose screen (libvterm) is what the user
// sees. The multiplexer's own record of the window (tmux capture-pane, screen
// hardcopy) gives its text and its history. Sockets and files live in the
// given folder, and the server ends with the object.
//
// Every wait polls for a state with a deadline, never sleeps a fixed time:
// the program waiting for a key (or the shell at its prompt, each of which
// it tells: PS1), nothing left in
// the window's terminal on its way to the multiplexer, and the client showing
// what the multiplexer holds.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "vt_screen.hpp"

namespace mvz::testing {

enum class Multiplexer { Tmux, Screen, ScreenWithAlternateScreen, ScreenWithBackgroundErase };

// "tmux", "screen" (Debian's defaults: no alternate screen),
// "screen_altscreen" (with "altscreen on") and "screen_bce" (as many set it
// up: "defbce on" and "term screen-256color-bce", no alternate screen).
std::string NameOf(Multiplexer kind);

class MultiplexerWindow {
 public:
  // The shell starts in `folder`; the environment variable MVZ holds the
  // program's path, so that "$MVZ" runs it.
  MultiplexerWindow(Multiplexer kind, const std::filesystem::path& folder);
  ~MultiplexerWindow();
  MultiplexerWindow(const MultiplexerWindow&) = delete;
  MultiplexerWindow& operator=(const MultiplexerWindow&) = delete;

  // A command line for the shell, typed with its Enter.
  void RunCommand(std::string_view line);
  // Keys for the program the shell runs, typed at the client.
  void Type(std::string_view keys);
  // Bytes for the program that the multiplexer itself puts in the window's
  // input (tmux send-keys, screen stuff): what a terminal sends of its own,
  // such as a mouse report, the multiplexer would take for itself when
  // typed at the client.
  void TypePastTheClient(std::string_view bytes);
  // Until the program waits for a key with all it sent shown; false if it
  // ends first or a generous time passes.
  bool WaitUntilWaiting();
  // Until the program has ended and the shell waits at its prompt, with all
  // shown; false after a generous time.
  bool WaitForPrompt();
  // The exit status the last program left ("$MVZ; echo $? >status").
  [[nodiscard]] int LastStatus() const;

  // The window's rows as the multiplexer holds them, trailing blanks off.
  // GNU screen's copy has a byte per cell: Latin-1 for what Latin-1 has.
  std::vector<std::string> Rows();
  // The lines the window has let go into its history (its scrollback); for
  // GNU screen the window's own rows too, its copy not telling them apart.
  // Blank lines are left out.
  std::vector<std::string> History();
  // What the attached client shows.
  [[nodiscard]] const VtScreen& View() const { return client_->Screen(); }
  // Until the client shows what `shown` looks for, which a multiplexer under
  // load may take a while to pass on after its window settled; false after
  // a generous time. The caller then checks what it shows either way.
  bool WaitUntilShown(const std::function<bool(const VtScreen&)>& shown);
  // The modes of the window's terminal, as "stty -g" prints them.
  std::string Modes();
  // Writes on the window's terminal as another program would (wall, write).
  void WriteToTerminal(std::string_view bytes);
  // Resizes the client's terminal; the multiplexer resizes the window.
  void Resize(int rows, int columns);
  // Sends a signal to the program the shell runs.
  void SignalProgram(int number);

 private:
  std::string Run(const std::vector<std::string>& arguments);  // a command of the multiplexer
  pid_t Shell();
  pid_t Program();  // the shell's child that is not stopped, or -1
  std::string Terminal();  // the window's terminal device
  int QueuedBytes(unsigned long request);
  // Until the client shows what the multiplexer holds.
  bool Settled();
  // Once the program has written since the window last settled (`written`
  // in all), waits a while for the window to show a change.
  void AwaitChangeSinceSettled(unsigned long long written);
  // The cursor just after the shell's prompt "$ ", on a row of its own.
  bool ShowsThePromptAtTheCursor();
  [[nodiscard]] bool ShowsTheSame(int row, const std::string& held) const;
  std::vector<std::string> ScreenCopy(bool withHistory);  // GNU screen's hardcopy

  Multiplexer kind_;
  std::filesystem::path folder_;
  std::unique_ptr<PtySession> client_;
  int rows_ = 25;
  int columns_ = 80;
  pid_t shell_ = -1;
  pid_t program_ = -1;                // the program being watched
  // Where the program tells its waits (a FIFO, MVZ_WAIT_BEACON), what it has
  // told that is not yet a whole line, and its last wait told.
  int beacon_ = -1;
  std::string told_;
  bool toldAWait_ = false;
  // The run whose "S" was read last: until a new run's has been read, what
  // the beacon holds is the ended run's, and tells nothing of the new one.
  pid_t toldRun_ = -1;
  unsigned long long readAtWait_ = 0;     // its keyboard bytes read then
  unsigned long long writtenAtWait_ = 0;  // its screen bytes written then
  unsigned long long typed_ = 0;          // keys typed for it
  void ReadBeacon();
  unsigned long long writtenAtSettle_ = 0;  // its bytes written when the window last settled
  std::vector<std::string> rowsAtSettle_;   // the rows then
  bool wroteToTerminal_ = false;            // WriteToTerminal since
  // The shell's prompts told (PromptsTold) when it was last found at one,
  // and the command lines typed since: the first prompt is the shell's start.
  int PromptsTold();
  int promptsAtLastPrompt_ = 0;
  int linesToShell_ = 1;
  int copies_ = 0;                     // hardcopy files made
};

}  // namespace mvz::testing
