/*
 * Turns files under /proc into text and parses the kernel's list of a process's children from it.
 */
#include "process_watch.hpp"

#include <fstream>
#include <sstream>

namespace mvz::testing {

std::string ReadProcFile(pid_t pid, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::istringstream listed(ReadProcFile(pid, "task/" + std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  // Empty text, as from a process that is gone, fails the first extraction and gives an empty
  // list.
  for (pid_t child = 0; listed >> child;) children.push_back(child);
  return children;
}

}  // namespace mvz::testing
