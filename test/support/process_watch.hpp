// Which processes a test has started, read from /proc: a process's state
// line and its children. Where a program or a shell waits is never guessed
// from here: the program tells its waits (MVZ_WAIT_BEACON), the shell its
// prompts (multiplexer.cpp).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace mvz::testing {

// The text of /proc/PID/NAME ("" when the process is gone).
std::string ReadProcFile(pid_t pid, std::string_view name);

// The process's children, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t pid);

}  // namespace mvz::testing
