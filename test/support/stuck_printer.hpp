// A printer that takes no data: a named pipe whose reader never reads, its
// buffer shrunk to one page and filled, so that a program's first write to it
// finds no room and waits.
#pragma once

#include <filesystem>

namespace mvz::testing {

class StuckPrinter {
 public:
  // Makes the pipe at `path`, writable by anyone (another user's run may be
  // the one that prints).
  explicit StuckPrinter(const std::filesystem::path& path);
  ~StuckPrinter();
  StuckPrinter(const StuckPrinter&) = delete;
  StuckPrinter& operator=(const StuckPrinter&) = delete;

 private:
  int reader_ = -1;
};

}  // namespace mvz::testing
