// What a process of a test is doing, read from /proc: whether a shell waits
// for a line, what it has read, and a process's children. The program itself
// tells its waits (MVZ_WAIT_BEACON); nothing here is asked of it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace mvz::testing {

// The text of /proc/PID/NAME ("" when the process is gone).
std::string ReadProcFile(pid_t pid, std::string_view name);

// A counter of /proc/PID/io: "rchar:" (bytes read) or "wchar:" (written).
unsigned long long ReadIoCounter(pid_t pid, std::string_view name);

// Asleep in a read of its standard input: a shell at its prompt.
bool WaitsForALine(pid_t pid);

// The process's children, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t pid);

}  // namespace mvz::testing
