/*
 * Keeps a FIFO full so that a writer finds no room, until a thread starts draining it.
 */
#include "stuck_printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace mvz::testing {

StuckPrinter::StuckPrinter(const std::filesystem::path& path) {
  mkfifo(path.c_str(), 0666);
  chmod(path.c_str(), 0666);  // whatever the umask
  reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A non-blocking open for writing fails with ENXIO unless a reader exists, so the reading end is
  // opened first.
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  fcntl(writer, F_SETPIPE_SZ, 4096);
  const std::string filler(512, 'x');
  // With a 4096-byte pipe, eight writes of 512 bytes fit and the ninth fails with EAGAIN, which
  // ends the loop.
  while (write(writer, filler.data(), filler.size()) > 0) {
  }
  close(writer);
}

void StuckPrinter::TakeEverything() {
  taker_ = std::thread([fd = reader_] {
    char buffer[4096];
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      // Twenty seconds without data or a hang-up end the thread, so a silent writer cannot hold
      // the destructor's join for ever.
      if (poll(&ready, 1, 20000) <= 0) return;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) return;  // the writer has gone
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  });
}

StuckPrinter::~StuckPrinter() {
  if (taker_.joinable()) taker_.join();
  close(reader_);
}

}  // namespace mvz::testing
