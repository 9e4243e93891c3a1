#include "spawned_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "child_process.hpp"
#include "signal_defaults.hpp"

extern char** environ;

namespace mvz::reliability {
namespace {

std::string NameOf(std::string_view setting) {
  return std::string(setting.substr(0, setting.find('=')));
}

// This process's environment with the given settings added or replaced, and
// the terminal settings every test run gets.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> settings{"TERM=xterm-256color", "LANG=C.UTF-8"};
  settings.insert(settings.end(), extra.begin(), extra.end());
  std::vector<std::string> names;
  names.reserve(settings.size());
  for (const auto& setting : settings) names.push_back(NameOf(setting));
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = NameOf(*entry);
    if (std::find(names.begin(), names.end(), name) == names.end()) result.emplace_back(*entry);
  }
  result.insert(result.end(), settings.begin(), settings.end());
  return result;
}

void Decode(int status, RunEnd& end) {
  end.ended = true;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return 0;
  return static_cast<std::uintmax_t>(status.st_size);
}

// Makes `fd` the child's descriptor `target`, kept open across exec. If it
// already is (the parent had `target` closed), only close-on-exec is cleared.
bool MoveTo(int fd, int target) {
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

SpawnedRun::SpawnedRun(const std::filesystem::path& directory, std::string_view script,
                       const std::filesystem::path& outputFile,
                       const std::vector<std::string>& environment) {
  // Everything the child needs is made ready before the fork: between fork and
  // exec a child of a threaded process may only make async-signal-safe calls.
  const std::string program = testing::ProgramPath();
  const std::string folder = directory.string();
  std::vector<std::string> settings = ChildEnvironment(environment);
  std::vector<char*> envp;
  envp.reserve(settings.size() + 1);
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  std::string programCopy = program;
  char* argv[] = {programCopy.data(), nullptr};

  const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) throw std::runtime_error("cannot create " + outputFile.string());
  // The script is small enough for the pipe's buffer, so it is written whole
  // and the write end closed before the program starts.
  int keyboard[2];
  if (pipe2(keyboard, O_CLOEXEC) != 0) {
    close(output);
    throw std::runtime_error("pipe2");
  }
  // Only the write end is made non-blocking (the ends are separate open
  // files), so a script too long for the buffer fails instead of hanging.
  const bool written = fcntl(keyboard[1], F_SETFL, O_NONBLOCK) == 0 && WriteWhole(keyboard[1], script);
  close(keyboard[1]);
  if (!written) {
    close(keyboard[0]);
    close(output);
    throw std::runtime_error("script larger than a pipe buffer");
  }

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    if (!MoveTo(keyboard[0], 0) || !MoveTo(output, 1) || !MoveTo(output, 2)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    testing::ResetSignalsAsAShellDoes();
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(keyboard[0]);
  close(output);
  if (pid_ < 0) throw std::runtime_error("fork");
  // Not yet reaped, so this is the child even if it has already ended.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    kill(pid_, SIGKILL);  // no destructor runs for a half-made object
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("pidfd_open");
  }
}

SpawnedRun::~SpawnedRun() {
  if (pidfd_ >= 0) close(pidfd_);
  if (reaped_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void SpawnedRun::Signal(int number) const {
  if (!reaped_) kill(pid_, number);
}

void SpawnedRun::KillAt(Clock::time_point moment) const {
  // An absolute deadline on the monotonic clock: the sleep is not lengthened
  // by the time taken to work it out.
  const auto sinceEpoch = moment.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  const timespec when{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            sinceEpoch - seconds)
                                            .count())};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
  // Not yet reaped, so the pid cannot have been given to another process.
  kill(pid_, SIGKILL);
}

RunEnd SpawnedRun::Wait(Clock::duration limit, const std::optional<Watched>& watched) {
  // Both waits sleep in poll: the end of the run through its pidfd, a change
  // of the file through inotify. No busy polling that would slow the runs.
  RunEnd end;
  if (reaped_) return end;
  const int changes = watched ? inotify_init1(IN_CLOEXEC | IN_NONBLOCK) : -1;
  if (changes >= 0 && inotify_add_watch(changes, watched->file.c_str(), IN_MODIFY) < 0) {
    close(changes);
    throw std::runtime_error("cannot watch " + watched->file.string());
  }
  const auto noteChange = [&] {
    if (!end.firstChange && SizeOf(watched->file) != watched->sizeBefore) {
      end.firstChange = Clock::now() - started_;
    }
  };
  if (watched) noteChange();  // it may have changed before the watch began
  const auto deadline = started_ + limit;
  while (!reaped_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;  // still running: the destructor kills it
    std::array<pollfd, 2> events{{{pidfd_, POLLIN, 0}, {changes, POLLIN, 0}}};
    if (poll(events.data(), events.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      break;
    }
    if (events[1].revents & POLLIN) {
      std::array<char, 4096> drained{};
      while (read(changes, drained.data(), drained.size()) > 0) {
      }
      noteChange();
    }
    if (events[0].revents & POLLIN) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) {
        reaped_ = true;
        end.duration = Clock::now() - started_;
        Decode(status, end);
      }
    }
  }
  if (changes >= 0) close(changes);
  return end;
}

std::string TailOf(const std::filesystem::path& outputFile, std::size_t length) {
  std::ifstream in(outputFile, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() <= length ? bytes : bytes.substr(bytes.size() - length);
}

}  // namespace mvz::reliability
