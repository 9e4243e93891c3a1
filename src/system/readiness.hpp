// Waiting for a descriptor where no key can end the wait because none is
// read there: a test's scripted keyboard, an output or a printer with no
// console to wait on. Every other wait is the terminal session's, where
// Ctrl-C and the signals end it.
#pragma once

namespace mvz::system {

// Waits until `fd` is ready for the poll `events` (`fd` -1: only the time),
// or `timeoutMs` milliseconds pass (negative: no limit). True once ready,
// and when the wait itself fails (the descriptor's own call then says why);
// false when the time has passed.
bool WaitUntilReady(int fd, short events, int timeoutMs);

}  // namespace mvz::system
