// What the program tells whoever drives it (a test, a screen reader's
// harness) about its waits, so that nobody has to guess them from the
// outside: a descriptor named in MVZ_WAIT_BEACON gets one line each time the
// program begins to wait for the candidate with no time limit, saying how
// far it had got:
//
//   L <screen bytes written> <keyboard bytes read>\n    a line wait begins
//   K <screen bytes written> <keyboard bytes read>\n    it waits for a key
//   D <screen bytes written> <keyboard bytes read>\n    for a printer, an output
//                                                      that takes nothing, a
//                                                      larger window
//
// The screen bytes are those written to a terminal (0 while the screen is a
// file or a pipe). Without the setting (or with a descriptor that is not
// open for writing, or one of 0 to 2) nothing is told.
#pragma once

#include <cstdint>

namespace mvz::terminal {

class WaitBeacon {
 public:
  // The descriptor MVZ_WAIT_BEACON names, if it is one to tell.
  static WaitBeacon FromEnvironment();
  WaitBeacon() = default;

  [[nodiscard]] bool Told() const { return fd_ >= 0; }
  void CountWritten(std::uint64_t bytes) { written_ += bytes; }
  void CountRead(std::uint64_t bytes) { read_ += bytes; }
  // One line, of `kind`; a beacon nobody reads loses lines, never waits.
  void Tell(char kind) const;

 private:
  explicit WaitBeacon(int fd) : fd_(fd) {}

  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::uint64_t read_ = 0;
};

}  // namespace mvz::terminal
