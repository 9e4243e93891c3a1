// What a process of a test is doing, read from /proc: whether it waits for a
// key or a line, what it has read and written, and its children.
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

// How many times the process's main thread has gone to sleep (its
// voluntary context switches).
unsigned long long SleepsOf(pid_t pid);

// The number /proc/PID/syscall gives ppoll, which is not the same on every
// architecture (on a 32-bit one it may be ppoll_time64), and under qemu-user
// is the host's own: it is read, once, from a child of this process asleep
// there. Learned before a program starts, so that it never delays a watch.
const std::string& PpollNumber();

// Asleep in ppoll with no timeout: the program's wait for a key.
bool WaitsForAKey(pid_t pid);

// Asleep in a read of its standard input: a shell at its prompt.
bool WaitsForALine(pid_t pid);

// The process's children, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t pid);

}  // namespace mvz::testing
