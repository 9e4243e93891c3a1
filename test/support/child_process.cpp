/*
 * Runs the program under test as a child process, either over three pipes with its input given up
 * front or on a pseudo-terminal driven step by step. Both ways end in one exec step that sets
 * directory, signals and environment. On a terminal the program reports its waits through a beacon
 * pipe, with the bytes it has written and read so far. The session compares those counts with what
 * it has collected and typed to tell when the screen is settled. Output and emulated screen
 * advance only when the master side is drained.
 */
#include "child_process.hpp"

#include "process_watch.hpp"
#include "signal_defaults.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace mvz::testing {
namespace {

// Called in a forked child and never returns. Failures leave by _exit, so the exit handlers and
// stdio buffers copied from the test process do not run or flush a second time.
[[noreturn]] void ExecProgram(const std::filesystem::path& directory,
                              const std::vector<std::string>& environment,
                              const std::function<void()>& beforeExec = {},
                              const std::vector<std::string>& arguments = {}) {
  if (chdir(directory.c_str()) != 0) _exit(126);
  ResetSignalsAsAShellDoes();
  setenv("TERM", "xterm-256color", 1);
  // The locale is the test's choice alone, and so is the language of the
  // messages, read from the build's own catalogues.
  for (const char* setting : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"}) unsetenv(setting);
  setenv("LANG", "C.UTF-8", 1);
  setenv("MVZ_LOCALEDIR", MVZ_TEST_LOCALEDIR, 1);
  // putenv keeps the pointer itself, so these strings must stay alive until exec. Coming after the
  // defaults, an entry such as "LANG=C" replaces the value set above.
  for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
  // Runs last, so the hook can alter whatever was set up before it, in the child alone.
  if (beforeExec) beforeExec();
  const std::string program = ProgramPath();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

void Decode(int status, Finished& finished) {
  if (WIFEXITED(status)) finished.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
}

// The tiny shell: runs the program as a job in its own process group, and on
// a stop takes the terminal back until "fg" is typed.
[[noreturn]] void RunAsJob(const std::filesystem::path& directory,
                           const std::vector<std::string>& environment,
                           const std::function<void()>& beforeExec) {
  // Taking the terminal back from a background group raises SIGTTOU, which would stop this shell.
  // An ignored signal stays ignored across exec, so the job restores the default before it starts
  // the program.
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    ExecProgram(directory, environment, beforeExec);
  }
  // Parent and child both set the group and the foreground, since either may run first after the
  // fork.
  setpgid(job, job);
  tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(125);
    if (WIFSTOPPED(status)) {
      tcsetpgrp(0, getpgrp());
      const char stopped[] = "\r\n[stopped]\r\n";
      if (write(1, stopped, sizeof stopped - 1) < 0) _exit(125);
      std::string command;
      char c = 0;
      while (read(0, &c, 1) == 1 && c != '\n') command += c;
      // The terminal is handed over before SIGCONT; a job woken in the background would be stopped
      // again at its first read.
      tcsetpgrp(0, job);
      kill(-job, SIGCONT);
      continue;
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    // Dies by the same signal as the job, so the session's waitpid sees the ending the program
    // had.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    _exit(125);
  }
}

}  // namespace

std::string ProgramPath() { return MVZ_BINARY; }

// Goes through the whole opening sequence, because a master can open while its device name is not
// reachable.
bool PseudoTerminalsAvailable() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  const bool usable = grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master) != nullptr &&
                      access(ptsname(master), F_OK) == 0;
  close(master);
  return usable;
}

Finished RunWithPipes(const std::filesystem::path& directory, std::string_view input,
                      const std::vector<std::string>& environment,
                      const std::function<void()>& beforeExec, const std::vector<std::string>& arguments) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Drops the child's spare pipe ends. If it kept the write end of its own input, the program
    // would never see end of file there. Descriptors opened later by beforeExec survive.
    close_range(3, ~0U, 0);
    ExecProgram(directory, environment, beforeExec, arguments);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program may end before reading all its input; the write then fails with an error instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  Finished finished;
  std::size_t sent = 0;
  // poll skips negative descriptors, so -1 marks a finished stream while the indices stay fixed.
  std::array<pollfd, 3> watched{{{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  if (input.empty()) {
    close(in[1]);
    watched[0].fd = -1;
  }
  // The run is bounded: past the deadline the program is killed, and the
  // caller sees it ended by SIGKILL.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends when both output streams reach end of file; unsent input does not keep it going.
  while (watched[1].fd >= 0 || watched[2].fd >= 0) {
    // Rounded up so that the last fraction still counts: 0.4 ms left becomes a 1 ms poll, where
    // rounding down would give 0 and kill early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = left.count() <= 0 ? 0 : poll(watched.data(), watched.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (watched[0].fd >= 0 && (watched[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 || sent == input.size()) {
        close(in[1]);
        watched[0].fd = -1;
      }
    }
    for (std::size_t i = 1; i < 3; ++i) {
      // A closed pipe with nothing left may report POLLHUP alone; the read is still needed to meet
      // end of file and retire the stream.
      if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP))) continue;
      std::array<char, 65536> buffer{};
      const ssize_t n = read(watched[i].fd, buffer.data(), buffer.size());
      if (n <= 0) {
        close(watched[i].fd);
        watched[i].fd = -1;
      } else {
        (i == 1 ? finished.output : finished.errors).append(buffer.data(), static_cast<std::size_t>(n));
      }
    }
  }
  for (const pollfd& open : watched) {
    if (open.fd >= 0) close(open.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Decode(status, finished);
  return finished;
}

PtySession::PtySession(const std::filesystem::path& directory, const std::vector<std::string>& environment,
                       bool jobControl, const std::function<void()>& beforeExec) {
  // The modes a shell leaves a terminal in: cooked, echoing.
  std::memset(&given_, 0, sizeof given_);
  given_.c_iflag = ICRNL | IXON | IUTF8;
  given_.c_oflag = OPOST | ONLCR;
  given_.c_cflag = CS8 | CREAD | B38400;
  given_.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  const cc_t defaults[][2] = {{VINTR, 3},  {VQUIT, 28}, {VERASE, 127}, {VKILL, 21}, {VEOF, 4},
                              {VSTART, 17}, {VSTOP, 19}, {VSUSP, 26},   {VMIN, 1},   {VTIME, 0}};
  for (const auto& [index, value] : defaults) given_.c_cc[index] = value;
  cfsetispeed(&given_, B38400);
  cfsetospeed(&given_, B38400);
  winsize size{25, 80, 0, 0};
  int beacon[2];
  // Both ends close on exec. The copy made by dup lacks that flag, so it alone reaches the
  // program, which finds its number in MVZ_WAIT_BEACON.
  if (pipe2(beacon, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = forkpty(&master_, nullptr, &given_, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    // The program's end of the beacon, the one descriptor it inherits.
    const int told = dup(beacon[1]);
    if (told < 0) _exit(125);
    setenv("MVZ_WAIT_BEACON", std::to_string(told).c_str(), 1);
    if (jobControl) RunAsJob(directory, environment, beforeExec);
    ExecProgram(directory, environment, beforeExec);
  }
  close(beacon[1]);
  beacon_ = beacon[0];
  fcntl(beacon_, F_SETFL, O_NONBLOCK);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Under job control pid_ is the small shell, and the program is its child, looked up on demand.
  programPid_ = jobControl ? -1 : pid_;
}

// The emulator changes size before the kernel announces the new one, so the program's redraw lands
// on a screen of the right size. Without emulatorToo only the terminal's size changes.
void PtySession::Resize(int rows, int columns, bool emulatorToo) {
  if (emulatorToo) {
    Drain();  // what came before was drawn at the old size
    screen_.Resize(rows, columns);
  }
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ");
}

// Stays -1 while the shell has not forked yet, so a later call may succeed; once found, the number
// is kept.
pid_t PtySession::ProgramPid() {
  if (programPid_ < 0) {
    const std::vector<pid_t> children = ChildrenOf(pid_);
    if (!children.empty()) programPid_ = children.front();
  }
  return programPid_;
}

// Searches everything since the session began, so text shown earlier matches at once.
bool PtySession::WaitForOutput(std::string_view text) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    if (!Drain()) return false;
    if (output_.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

PtySession::~PtySession() {
  // Once the child has been reaped its number may belong to another process, so it is neither
  // killed nor waited for again.
  if (!exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
  if (beacon_ >= 0) close(beacon_);
}

bool PtySession::Drain() {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n > 0) {
      const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
      output_ += bytes;
      screen_.Feed(bytes);
      continue;
    }
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: the program and its terminal are gone
  }
}

// Takes the byte total the program reported at its wait. With 500 reported and 420 collected, it
// keeps polling until 80 more arrive.
void PtySession::DrainUntil(unsigned long long written) {
  Drain();
  // A screen the program was given elsewhere (its descriptor 1 closed or
  // sent to a pipe) never arrives here: a second without a byte ends it.
  while (output_.size() < written) {
    pollfd watched{master_, POLLIN, 0};
    const int ready = poll(&watched, 1, 1000);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return;
    if (!Drain()) return;
  }
}

// Each record is a line with a kind, the bytes written and the bytes read. A partial line stays in
// told_ for the next call, and the newest complete record wins. Returns true only if this call
// found one.
bool PtySession::ReadBeacon() {
  bool more = false;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = read(beacon_, buffer.data(), buffer.size())) > 0;) {
    told_.append(buffer.data(), static_cast<std::size_t>(n));
  }
  for (std::size_t end; (end = told_.find('\n')) != std::string::npos; told_.erase(0, end + 1)) {
    std::istringstream line(told_.substr(0, end));
    char kind = 0;
    if (line >> kind >> writtenAtWait_ >> readAtWait_) {
      more = toldAWait_ = true;
      kindAtWait_ = kind;
    }
  }
  return more;
}

bool PtySession::Exited() {
  if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

bool PtySession::WaitUntilWaiting() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    if (!Drain()) return false;
    ReadBeacon();
    // A wait reported before the latest keys were read is stale: with 5 bytes typed and 3 read,
    // the program has yet to react, so the loop goes on.
    if (toldAWait_ && readAtWait_ >= typed_) {
      DrainUntil(writtenAtWait_);
      return true;
    }
    if (Exited()) {
      Drain();
      return false;
    }
    std::array<pollfd, 2> watched{{{beacon_, POLLIN, 0}, {master_, POLLIN, 0}}};
    poll(watched.data(), watched.size(), 50);
  }
  return false;
}

// Needs a record not yet taken in by an earlier call, and compares no counts, so keys may still be
// unread.
bool PtySession::WaitUntilToldOfAWait() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    if (ReadBeacon()) return true;
    if (Exited()) return false;
    pollfd watched{beacon_, POLLIN, 0};
    poll(&watched, 1, 50);
  }
  return false;
}

// The master does not block, so a write may take part of the keys or none; the rest is retried,
// and typed_ grows only by what was accepted.
void PtySession::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<std::size_t>(n));
      typed_ += static_cast<unsigned long long>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
  }
}

void PtySession::TypeToShell(std::string_view line) {
  // Counting these bytes would leave WaitUntilWaiting expecting a read total the program never
  // reaches.
  const unsigned long long counted = typed_;
  Type(line);
  typed_ = counted;  // the shell reads these, not the program
}

// Writes on the device side, so the bytes arrive at the master mixed with the program's own
// output, and Drain collects them too.
void PtySession::WriteToTerminal(std::string_view bytes) {
  const int device = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (device < 0) throw std::runtime_error("the terminal's device");
  const bool whole = write(device, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(device);
  if (!whole) throw std::runtime_error("write to the terminal's device");
}

Finished PtySession::WaitForExit() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!exited_ && std::chrono::steady_clock::now() < limit) {
    // Draining must go on during the wait, as a program blocked on a full terminal would never
    // exit. At the time limit it is left running and the status fields keep their defaults.
    Drain();
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Drain();
  Finished finished;
  if (exited_) Decode(status_, finished);
  finished.output = output_;
  return finished;
}

// Under job control this reaches the small shell; ProgramPid gives the program itself.
void PtySession::Signal(int number) { kill(pid_, number); }

termios PtySession::ModesNow() const {
  termios now{};
  tcgetattr(master_, &now);
  return now;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace mvz::testing
