/*
 * Judges a process by the text under /proc, read afresh at each call. Both wait checks go through
 * SleepsIn, which wants state S, the right system call and the right argument together; the key
 * check takes its call number from PpollNumber, which measures it with a forked child and keeps
 * it. For a process that is gone the text is empty, so a check gives false, a counter 0 and the
 * children an empty list.
 */
#include "process_watch.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mvz::testing {
namespace {

// Asleep ("S") in the system call `number`, its argument `index` (0-based)
// being `value`.
bool SleepsIn(pid_t pid, std::string_view number, std::size_t index, std::string_view value) {
  const std::string stat = ReadProcFile(pid, "stat");
  // The command name stands in parentheses and may hold a ')' itself, so the last one counts: in
  // "7 (a) b) S 1" it is at 7, and the state at 9.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
  std::istringstream call(ReadProcFile(pid, "syscall"));
  std::string called;
  call >> called;
  std::string argument;
  // Index 2 reads three words and keeps the third.
  for (std::size_t i = 0; i <= index; ++i) call >> argument;
  return called == number && argument == value;
}

}  // namespace

std::string ReadProcFile(pid_t pid, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned long long ReadIoCounter(pid_t pid, std::string_view name) {
  std::istringstream io(ReadProcFile(pid, "io"));
  std::string key;
  unsigned long long value = 0;
  // The key is read with its colon, so `name` must carry it too.
  while (io >> key >> value) {
    if (key == name) return value;
  }
  return 0;
}

unsigned long long SleepsOf(pid_t pid) {
  std::istringstream status(ReadProcFile(pid, "task/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    constexpr std::string_view Key = "voluntary_ctxt_switches:";
    if (line.starts_with(Key)) return std::stoull(line.substr(Key.size()));
  }
  return 0;
}

const std::string& PpollNumber() {
  static const std::string number = [] {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
      // Nothing is written to the pipe and its write end stays open, so the child sleeps here
      // until it is killed.
      pollfd never{ends[0], POLLIN, 0};
      ppoll(&never, 1, nullptr, nullptr);
      _exit(0);
    }
    std::string found;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (found.empty() && std::chrono::steady_clock::now() < limit) {
      const std::string stat = ReadProcFile(child, "stat");
      const auto close = stat.rfind(')');
      std::istringstream call(ReadProcFile(child, "syscall"));
      std::string called, first, second, third;
      // The child may not have reached ppoll yet; the null third argument tells that sleep from an
      // earlier one.
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S' &&
          call >> called >> first >> second >> third && third == "0x0") {
        found = called;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // Ended and reaped before the throw below, so a failed search leaves no child behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ends[0]);
    close(ends[1]);
    if (found.empty()) throw std::runtime_error("no process is seen asleep in ppoll here");
    return found;
  }();
  return number;
}

// With no timeout ppoll's third argument is null.
bool WaitsForAKey(pid_t pid) { return SleepsIn(pid, PpollNumber(), 2, "0x0"); }

// read is 0 (the shells of the tests run natively, even where the program is
// emulated); the first argument is the descriptor.
bool WaitsForALine(pid_t pid) { return SleepsIn(pid, "0", 0, "0x0"); }

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::istringstream listed(ReadProcFile(pid, "task/" + std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  for (pid_t child = 0; listed >> child;) children.push_back(child);
  return children;
}

}  // namespace mvz::testing
