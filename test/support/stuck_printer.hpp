// A printer that takes no data: a named pipe whose reader never reads, its
// buffer shrunk to one page and filled, so that a program's first write to it
// finds no room and waits.
#pragma once

#include <filesystem>
#include <thread>

namespace mvz::testing {

class StuckPrinter {
 public:
  // Makes the pipe at `path`, writable by anyone (another user's run may be
  // the one that prints).
  explicit StuckPrinter(const std::filesystem::path& path);
  ~StuckPrinter();
  StuckPrinter(const StuckPrinter&) = delete;
  // The printer takes data again: what is in the pipe and all that follows
  // is read, in a thread of its own, until the writer has gone.
  void TakeEverything();
  StuckPrinter& operator=(const StuckPrinter&) = delete;

 private:
  int reader_ = -1;
  std::thread taker_;
};

}  // namespace mvz::testing
