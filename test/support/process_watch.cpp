#include "process_watch.hpp"

#include <cstddef>
#include <fstream>
#include <sstream>

namespace mvz::testing {
namespace {

// Asleep ("S") in the system call `number`, its argument `index` (0-based)
// being `value`.
bool SleepsIn(pid_t pid, std::string_view number, std::size_t index, std::string_view value) {
  const std::string stat = ReadProcFile(pid, "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
  std::istringstream call(ReadProcFile(pid, "syscall"));
  std::string called;
  call >> called;
  std::string argument;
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
  while (io >> key >> value) {
    if (key == name) return value;
  }
  return 0;
}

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
