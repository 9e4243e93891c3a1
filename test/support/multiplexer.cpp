#include "multiplexer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "mvz/terminal/utf8.hpp"
#include "process_watch.hpp"

namespace mvz::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Generous for a loaded machine; a wait that takes it has failed.
constexpr std::chrono::seconds Patience{20};

constexpr const char* SessionName = "quiz";

// The window's shell records its process id, then becomes the shell at the
// prompt (the same process).
constexpr const char* ShellCommand = "echo $$ >shell.pid; exec sh -i";

void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWhole(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string NameOf(Multiplexer kind) {
  switch (kind) {
    case Multiplexer::Tmux: return "tmux";
    case Multiplexer::Screen: return "screen";
    case Multiplexer::ScreenWithAlternateScreen: return "screen_altscreen";
    case Multiplexer::ScreenWithBackgroundErase: return "screen_bce";
  }
  return "?";
}

MultiplexerWindow::MultiplexerWindow(Multiplexer kind, const std::filesystem::path& folder)
    : kind_(kind), folder_(folder) {
  const std::filesystem::path sockets = folder_ / "sockets";
  std::filesystem::create_directory(sockets);
  chmod(sockets.c_str(), 0700);  // screen insists
  // A window as wide and high as the client: no status line. Should the test
  // die, its client goes and the server with it, rather than staying
  // detached.
  WriteWhole(folder_ / "tmux.conf",
             "set -g status off\nset -g default-terminal tmux-256color\nset -g history-limit 5000\n"
             "set -g destroy-unattached on\n");
  WriteWhole(folder_ / "screenrc", std::string("startup_message off\ndefscrollback 5000\nautodetach off\n") +
                                       (kind == Multiplexer::ScreenWithAlternateScreen ? "altscreen on\n" : "") +
                                       (kind == Multiplexer::ScreenWithBackgroundErase
                                            ? "defbce on\nterm screen-256color-bce\n"
                                            : ""));
  // The program tells its waits through a FIFO the test keeps open for
  // reading: "$MVZ" opens it as descriptor 9 and names it to the program.
  const std::filesystem::path beacon = folder_ / "beacon";
  if (mkfifo(beacon.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  beacon_ = open(beacon.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (beacon_ < 0) throw std::runtime_error("the beacon's FIFO");
  const std::filesystem::path told = folder_ / "mvz-told";
  // "S" first: what is told after it is the new run's.
  WriteWhole(told, "#!/bin/sh\nexec 9>'" + beacon.string() + "'\necho S >&9\nMVZ_WAIT_BEACON=9 exec '" +
                       ProgramPath() + "' \"$@\"\n");
  chmod(told.c_str(), 0755);
  // The shell tells its prompts the same way: each one it writes appends a
  // line to a file first, from a command substitution in PS1 (sh has no
  // PROMPT_COMMAND), so the test counts the prompts the shell has come to.
  const std::string prompt = "PS1=$(echo P >>'" + (folder_ / "prompts").string() + "')$ ";
  const std::vector<std::string> environment{
      "MVZ=" + told.string(), prompt, "ENV=", "HOME=" + folder_.string(), "SHELL=/bin/sh",
      "SCREENDIR=" + sockets.string(), "SYSSCREENRC=/dev/null"};
  const std::string socket = (sockets / "tmux").string();
  const std::string tmuxConf = (folder_ / "tmux.conf").string();
  const std::string screenrc = (folder_ / "screenrc").string();
  const bool tmux = kind == Multiplexer::Tmux;
  client_ = std::make_unique<PtySession>(folder_, environment, false, [=] {
    unsetenv("TMUX");  // the tests may themselves run in a multiplexer
    unsetenv("STY");
    if (tmux) {
      execlp("tmux", "tmux", "-S", socket.c_str(), "-f", tmuxConf.c_str(), "new-session", "-s", SessionName,
             "sh", "-c", ShellCommand, static_cast<char*>(nullptr));
    } else {
      execlp("screen", "screen", "-c", screenrc.c_str(), "-S", SessionName, "sh", "-c", ShellCommand,
             static_cast<char*>(nullptr));
    }
    _exit(127);
  });
}

MultiplexerWindow::~MultiplexerWindow() {
  if (beacon_ >= 0) close(beacon_);
  if (kind_ == Multiplexer::Tmux) {
    Run({"tmux", "-S", (folder_ / "sockets" / "tmux").string(), "kill-server"});
  } else {
    Run({"screen", "-S", SessionName, "-X", "quit"});
  }
}

std::string MultiplexerWindow::Run(const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("SCREENDIR", (folder_ / "sockets").c_str(), 1);
    unsetenv("TMUX");
    unsetenv("STY");
    alarm(20);  // a multiplexer that does not answer ends the command
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
    if (n > 0) text.append(buffer.data(), static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return text;
}

pid_t MultiplexerWindow::Shell() {
  if (shell_ < 0) {
    std::istringstream recorded(ReadWhole(folder_ / "shell.pid"));
    pid_t pid = -1;
    if (recorded >> pid) shell_ = pid;
  }
  return shell_;
}

pid_t MultiplexerWindow::Program() {
  const pid_t shell = Shell();
  if (shell < 0) return -1;
  // The subshell of a prompt's command substitution runs as the shell itself.
  const std::string shellName = ReadProcFile(shell, "comm");
  for (pid_t child : ChildrenOf(shell)) {
    const std::string stat = ReadProcFile(child, "stat");
    const auto close = stat.rfind(')');
    const bool stopped = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
    // A job stopped by Ctrl-Z is the shell's business.
    if (!stopped && ReadProcFile(child, "comm") != shellName) return child;
  }
  return -1;
}

int MultiplexerWindow::PromptsTold() {
  std::error_code error;
  const auto size = std::filesystem::file_size(folder_ / "prompts", error);
  return error ? 0 : static_cast<int>(size / 2);  // "P\n" each
}

std::string MultiplexerWindow::Terminal() {
  std::error_code error;
  const pid_t shell = Shell();
  if (shell < 0) return {};
  return std::filesystem::read_symlink("/proc/" + std::to_string(shell) + "/fd/0", error).string();
}

// TIOCINQ: typed, not yet read by the program.
int MultiplexerWindow::QueuedBytes(unsigned long request) {
  const std::string device = Terminal();
  const int fd = device.empty() ? -1 : open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int queued = 0;
  if (ioctl(fd, request, &queued) != 0) queued = -1;
  close(fd);
  return queued;
}

std::vector<std::string> MultiplexerWindow::ScreenCopy(bool withHistory) {
  // The server writes a copy after the command has returned; a second one,
  // made after it, says the first is whole.
  const std::string number = std::to_string(++copies_);
  const std::filesystem::path copy = folder_ / ("hardcopy." + number);
  const std::filesystem::path done = folder_ / ("hardcopy.done." + number);
  Run({"screen", "-S", SessionName, "-X", "eval", std::string("hardcopy ") + (withHistory ? "-h " : "") + copy.string(),
       "hardcopy " + done.string()});
  for (const auto deadline = Clock::now() + Patience; !std::filesystem::exists(done) && Clock::now() < deadline;) {
    Pause();
  }
  std::vector<std::string> lines = LinesOf(ReadWhole(copy));
  std::filesystem::remove(copy);
  std::filesystem::remove(done);
  return lines;
}

std::vector<std::string> MultiplexerWindow::Rows() {
  std::vector<std::string> rows;
  if (kind_ == Multiplexer::Tmux) {
    rows = LinesOf(Run({"tmux", "-S", (folder_ / "sockets" / "tmux").string(), "capture-pane", "-p", "-t", SessionName}));
  } else {
    rows = ScreenCopy(false);  // the trailing blank rows left out
  }
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

std::vector<std::string> MultiplexerWindow::History() {
  std::vector<std::string> lines;
  if (kind_ == Multiplexer::Tmux) {
    const std::string socket = (folder_ / "sockets" / "tmux").string();
    // Without a history, a capture of it would give the window's first row.
    const std::string kept = Run({"tmux", "-S", socket, "display-message", "-p", "-t", SessionName, "#{history_size}"});
    if (std::stoi(kept) > 0) {
      lines = LinesOf(Run({"tmux", "-S", socket, "capture-pane", "-p", "-t", SessionName, "-S", "-", "-E", "-1"}));
    }
  } else {
    lines = ScreenCopy(true);
  }
  // Blank lines are nobody's secret.
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

bool MultiplexerWindow::ShowsTheSame(int row, const std::string& held) const {
  const std::string shown = View().TrimmedRow(row);
  if (kind_ == Multiplexer::Tmux) return shown == held;
  // screen's copy has one byte per cell: Latin-1 as it is, anything beyond
  // it as some other byte. Such a row is compared up to there.
  std::string latin1;
  for (std::string_view rest = shown; !rest.empty();) {
    const terminal::Utf8Character c = terminal::DecodeFirstCharacter(rest);
    rest.remove_prefix(c.length);
    if (c.codepoint > 0xFF) return held.starts_with(latin1);
    latin1 += static_cast<char>(c.codepoint);
  }
  return latin1 == held;
}

bool MultiplexerWindow::Settled() {
  const auto deadline = Clock::now() + Patience;
  while (Clock::now() < deadline) {
    client_->ReadOutput();
    const std::vector<std::string> held = Rows();
    for (auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until;) {
      client_->ReadOutput();
      bool same = true;
      for (int row = 1; row <= rows_ && same; ++row) same = ShowsTheSame(row, held[static_cast<std::size_t>(row - 1)]);
      if (same) return true;
      Pause();
    }
    Pause();
  }
  return false;
}

// Nothing tells when the multiplexer has taken in what the program wrote: a
// pty's TIOCOUTQ stays 0, and the bytes pass through the kernel and the
// multiplexer's loop on their own time. So once the program has written since
// the screen last settled, the window is given a while to show a change
// before it counts as settled; output that changes nothing (a cursor put back
// where it was) costs that while. The same holds for what the test itself
// writes on the window's terminal.
void MultiplexerWindow::AwaitChangeSinceSettled(unsigned long long written) {
  if (written == writtenAtSettle_ && !wroteToTerminal_) return;
  wroteToTerminal_ = false;
  for (const auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until;) {
    if (Rows() != rowsAtSettle_) return;
    Pause();
  }
}

bool MultiplexerWindow::WaitUntilShown(const std::function<bool(const VtScreen&)>& shown) {
  for (const auto deadline = Clock::now() + Patience; Clock::now() < deadline;) {
    client_->ReadOutput();
    if (shown(View())) return true;
    Pause();
  }
  return false;
}

void MultiplexerWindow::RunCommand(std::string_view line) {
  client_->Type(std::string(line) + "\r");
  ++linesToShell_;
}

void MultiplexerWindow::Type(std::string_view keys) {
  client_->Type(keys);
  typed_ += keys.size();
}

void MultiplexerWindow::TypePastTheClient(std::string_view bytes) {
  if (kind_ == Multiplexer::Tmux) {
    std::vector<std::string> command{"tmux", "-S", (folder_ / "sockets" / "tmux").string(), "send-keys", "-t",
                                      SessionName, "-H"};
    for (const char byte : bytes) {
      std::array<char, 3> hex{};
      std::snprintf(hex.data(), hex.size(), "%02x", static_cast<unsigned char>(byte));
      command.emplace_back(hex.data());
    }
    Run(command);
  } else {
    Run({"screen", "-S", SessionName, "-X", "stuff", std::string(bytes)});
  }
  typed_ += bytes.size();
}

void MultiplexerWindow::ReadBeacon() {
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = read(beacon_, buffer.data(), buffer.size())) > 0;) {
    told_.append(buffer.data(), static_cast<std::size_t>(n));
  }
  for (std::size_t end; (end = told_.find('\n')) != std::string::npos; told_.erase(0, end + 1)) {
    std::istringstream line(told_.substr(0, end));
    char kind = 0;
    if (told_.starts_with("S")) {
      toldAWait_ = false;  // a new run
      toldRun_ = program_;
    } else if (toldRun_ == program_ && line >> kind >> writtenAtWait_ >> readAtWait_) {
      toldAWait_ = true;
    }
  }
}

bool MultiplexerWindow::WaitUntilWaiting() {
  const auto deadline = Clock::now() + Patience;
  while (Clock::now() < deadline) {
    client_->ReadOutput();
    const pid_t program = Program();
    if (program < 0) {
      if (program_ > 0) return false;  // it has ended
    } else {
      if (program != program_) {
        // A new run: all it reads and writes is counted from its start.
        program_ = program;
        typed_ = 0;
        writtenAtSettle_ = 0;
        // The ended run's last wait may still be the last one told (a run
        // taken up again with fg is the same run).
        if (program != toldRun_) toldAWait_ = false;
      }
      ReadBeacon();
      // A wait it began once it had read every key typed, and the window
      // showing what it wrote by then.
      if (toldAWait_ && readAtWait_ >= typed_ && QueuedBytes(TIOCINQ) == 0) {
        AwaitChangeSinceSettled(writtenAtWait_);
        if (Settled()) {
          writtenAtSettle_ = writtenAtWait_;
          rowsAtSettle_ = Rows();
          return true;
        }
      }
    }
    Pause();
  }
  return false;
}

bool MultiplexerWindow::WaitForPrompt() {
  const auto deadline = Clock::now() + Patience;
  while (Clock::now() < deadline) {
    client_->ReadOutput();
    // At its prompt again only once it has told a prompt for every command
    // line typed since the last one (a job stopped by Ctrl-Z brings one of
    // its own), and once the window shows that prompt: the multiplexer
    // redraws its clients a while after the shell wrote it.
    const int told = PromptsTold();
    if (Shell() > 0 && Program() < 0 && told >= promptsAtLastPrompt_ + linesToShell_ && QueuedBytes(TIOCINQ) == 0 &&
        Settled() && ShowsThePromptAtTheCursor()) {
      promptsAtLastPrompt_ = told;
      linesToShell_ = 0;
      program_ = -1;

      rowsAtSettle_ = Rows();
      return true;
    }
    Pause();
  }
  return false;
}

bool MultiplexerWindow::ShowsThePromptAtTheCursor() {
  const std::vector<std::string> rows = Rows();
  const int row = View().CursorRow();
  return row >= 1 && row <= static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row - 1)] == "$" &&
         View().CursorColumn() == 3;
}

int MultiplexerWindow::LastStatus() const {
  std::istringstream recorded(ReadWhole(folder_ / "status"));
  int status = -1;
  recorded >> status;
  return status;
}

std::string MultiplexerWindow::Modes() {
  std::string modes = Run({"stty", "-g", "-F", Terminal()});
  while (!modes.empty() && modes.back() == '\n') modes.pop_back();
  return modes;
}

void MultiplexerWindow::WriteToTerminal(std::string_view bytes) {
  const int fd = open(Terminal().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the window's terminal");
  const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!whole) throw std::runtime_error("write to the window's terminal");
  wroteToTerminal_ = true;
}

void MultiplexerWindow::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  client_->Resize(rows, columns, true);
}

void MultiplexerWindow::SignalProgram(int number) {
  const pid_t program = Program();
  if (program > 0) kill(program, number);
}

}  // namespace mvz::testing
