// Helpers for the register and ranking tests: catching a run-time error,
// running a piece of the program in a child process, and reading a data
// directory back.
#pragma once

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mvz/run_error.hpp"

namespace mvz::testing {

// The run-time error that `action` ended with, if any.
inline std::optional<RunError> RunErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

// Starts `action` in a forked child. The child's exit status is 0 when the
// action returns, the run-time error's code when one ends it.
inline pid_t StartChild(const std::function<void()>& action) {
  const pid_t child = fork();
  if (child != 0) return child;
  int status = 0;
  try {
    action();
  } catch (const RunError& error) {
    status = error.ExitStatus();
  } catch (...) {
    status = 250;
  }
  _exit(status);
}

// Waits for the child and gives its exit status (-1 if it did not exit).
inline int ExitStatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same, but a child still running after `seconds` is killed (-1).
inline int ExitStatusWithin(pid_t child, int seconds) {
  for (int tenths = 0; tenths < 10 * seconds; ++tenths) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(100 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

inline int RunInChild(const std::function<void()>& action) { return ExitStatusOf(StartChild(action)); }

// Inside a child: every file write beyond `bytes` fails (EFBIG), as on a
// full disk.
inline void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A write lock of the whole register, as the program takes it.
inline struct flock WholeRegisterLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// True when another open file description could take the register's lock
// at once, that is when nobody holds it.
inline bool RegisterLockIsFree(const std::filesystem::path& directory) {
  const int fd = open((directory / "MVZ.DAD").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = WholeRegisterLock();
  const bool free = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  close(fd);
  return free;
}

// Takes the register's lock on a descriptor of its own, as another run
// would; closing the descriptor lets it go. -1 if it cannot be had.
inline int HoldRegisterLock(const std::filesystem::path& directory) {
  const int fd = open((directory / "MVZ.DAD").c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock = WholeRegisterLock();
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
  return fd;
}

// True once /proc/locks shows a process blocked on a lock of `file` (a line
// "N: -> ..." naming its inode), within `seconds`.
inline bool SomeoneWaitsForTheLockOn(const std::filesystem::path& file, int seconds) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

inline std::set<std::string> FileNamesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The file's lines without their CR LF.
inline std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

}  // namespace mvz::testing
