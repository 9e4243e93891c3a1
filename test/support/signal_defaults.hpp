// What a shell gives a program it starts: every signal at its default
// disposition and none blocked. The test process itself may ignore or block
// some (gtest, the test runner, a harness thread), and a child inherits that.
#pragma once

namespace mvz::testing {

// Async-signal-safe, for a child between fork and exec.
void ResetSignalsAsAShellDoes();

}  // namespace mvz::testing
