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

#include <cerrno>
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

#include "data_directory.hpp"
#include "engine/register_counts.hpp"
#include "mvz/system/run_error.hpp"
#include "records/ranking_place.hpp"
#include "values_of.hpp"

namespace mvz::testing {

// The ranking's place in `directory`, decided now, as a run decides it when
// it begins.
inline records::DataFilePlace RankingPlaceIn(const DataDirectory& directory) {
  return records::FindRanking(directory.Fd()).place;
}

// The register's counts for a list of totals, as the engine would give them.
inline records::engine::RegisterCounts CountsOf(const std::vector<std::int16_t>& totals) {
  return {ValuesOf(totals), static_cast<std::int64_t>(totals.size())};
}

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

// A write lock of a whole file, as the program takes it on the lock file.
inline struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// True when another open file description could take the rebuild's lock at
// once, that is when nobody holds it (or there is no lock file yet).
inline bool RebuildLockIsFree(const std::filesystem::path& directory) {
  const int fd = open((directory / "MVZ.LCK").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct flock lock = WholeFileLock();
  const bool free = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  close(fd);
  return free;
}

// Takes the rebuild's lock on a descriptor of its own (making the lock file
// if need be), as another run would; closing the descriptor lets it go. -1
// if it cannot be had.
inline int HoldRebuildLock(const std::filesystem::path& directory) {
  const int fd = open((directory / "MVZ.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct flock lock = WholeFileLock();
  // The bits the program gives it beside a register only its owner may
  // write, whatever the umask.
  if (fd < 0 || fchmod(fd, 0600) != 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
  return fd;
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
