// Running the built program as a user would: through pipes, or on a real
// pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vt_screen.hpp"

namespace mvz::testing {

// Path of the built program.
std::string ProgramPath();

struct Finished {
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;       // the signal that ended it, or 0
  std::string output;   // standard output
  std::string errors;   // standard error
};

// Runs the program in `directory` with `input` as its standard input (a pipe),
// extra environment settings ("NAME=value") and `arguments` after its name;
// it starts with descriptors 0 to 2 only. `beforeExec` is as for PtySession.
// A run still going after 20 seconds is killed.
Finished RunWithPipes(const std::filesystem::path& directory, std::string_view input,
                      const std::vector<std::string>& environment = {},
                      const std::function<void()>& beforeExec = {},
                      const std::vector<std::string>& arguments = {});

// The program on a pseudo-terminal of 25 rows and 80 columns, in cooked mode
// to start with, as a shell leaves it.
class PtySession {
 public:
  // With `jobControl`, a tiny shell owns the terminal and runs the program as
  // its foreground job: on a stop it prints "[stopped]" and takes the
  // terminal back until "fg" and Enter are typed, then continues the job.
  // `beforeExec` runs in the child just before the program starts, with the
  // environment set (to set a resource limit, say); it may also start the
  // program itself, to drop privileges first.
  explicit PtySession(const std::filesystem::path& directory,
                      const std::vector<std::string>& environment = {}, bool jobControl = false,
                      const std::function<void()>& beforeExec = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the program waits for a key, with everything it sent shown:
  // the program tells each wait it begins (MVZ_WAIT_BEACON), with how much
  // it had written and read by then, and the wait counted is one it began
  // after reading every key typed. False if it ended instead (or after a
  // generous time limit).
  bool WaitUntilWaiting();
  // Waits until the program tells of a wait it begins, reading nothing of
  // its terminal meanwhile (an output nobody reads stays full).
  bool WaitUntilToldOfAWait();
  // The kind of the last wait told: 'L' a line, 'K' a key, 'D' a device or
  // the output (wait_beacon.hpp); 0 before any.
  [[nodiscard]] char LastWaitTold() const { return kindAtWait_; }
  // How many bytes the program had written when it began the last wait told.
  [[nodiscard]] unsigned long long WrittenAtLastWait() const { return writtenAtWait_; }
  // Sends bytes as typed keys, for the program.
  void Type(std::string_view keys);
  // Sends a line for the tiny shell (while the program is stopped).
  void TypeToShell(std::string_view line);
  // Writes on the terminal as another program would (wall, write, the
  // kernel): straight to the terminal's device, past the program.
  void WriteToTerminal(std::string_view bytes);
  // Waits for the program to end; reads what is left of its output.
  Finished WaitForExit();
  // Whether it has ended, without waiting.
  bool HasEnded() { return Exited(); }

  // Waits until the output so far holds `text`.
  bool WaitForOutput(std::string_view text);
  // Takes in what the program has sent so far; false once it is gone.
  bool ReadOutput() { return Drain(); }
  void Signal(int number);
  // Gives the terminal a new size; the kernel tells the program by SIGWINCH.
  // With `emulatorToo`, Screen() takes the new size as well (otherwise it
  // stays 80x25 and shows where the program put what).
  void Resize(int rows, int columns, bool emulatorToo = false);
  [[nodiscard]] const VtScreen& Screen() const { return screen_; }
  [[nodiscard]] pid_t Pid() const { return pid_; }
  // The terminal's settings now, and as they were given to the program.
  [[nodiscard]] termios ModesNow() const;
  [[nodiscard]] const termios& ModesGiven() const { return given_; }
  [[nodiscard]] const std::string& Output() const { return output_; }

 private:
  bool Drain();  // reads what is available; false once the program is gone
  // What the program wrote reaches the terminal's master a little later:
  // reads until `written` bytes have come (or the program is gone, or its
  // screen goes elsewhere).
  void DrainUntil(unsigned long long written);
  // Takes in the waits the program has told; true when it told one more.
  bool ReadBeacon();
  bool Exited();

  pid_t ProgramPid();

  int master_ = -1;
  pid_t pid_ = -1;         // the child of forkpty: the program, or the tiny shell
  pid_t programPid_ = -1;  // the program itself
  termios given_{};
  VtScreen screen_;
  std::string output_;
  unsigned long long typed_ = 0;  // keys typed for the program
  int beacon_ = -1;               // where the program tells its waits
  std::string told_;              // what it told, up to a line not yet whole
  bool toldAWait_ = false;
  char kindAtWait_ = 0;
  unsigned long long writtenAtWait_ = 0;  // by the program, at the last wait told
  unsigned long long readAtWait_ = 0;
  bool exited_ = false;
  int status_ = 0;
};

// A build chroot may have no pseudo-terminals (no /dev/pts): the tests that
// run the program on one skip there, saying why.
bool PseudoTerminalsAvailable();
#define MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS()                \
  if (!::mvz::testing::PseudoTerminalsAvailable())         \
  GTEST_SKIP() << "needs pseudo-terminals (/dev/ptmx and /dev/pts), which this machine does not offer"

// True when the terminal modes match in every flag and control character.
bool SameModes(const termios& a, const termios& b);

}  // namespace mvz::testing
