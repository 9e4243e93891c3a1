/*
 * Opens both ends of a named pipe without blocking, fills it through the writer and keeps only the
 * reader until destruction, so a later blocking write waits instead of raising SIGPIPE.
 */
#include "stuck_printer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace mvz::testing {

StuckPrinter::StuckPrinter(const std::filesystem::path& path) {
  mkfifo(path.c_str(), 0666);
  chmod(path.c_str(), 0666);  // whatever the umask
  reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Comes after the reader's open: without a reader, a nonblocking write-only open fails with
  // ENXIO.
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  fcntl(writer, F_SETPIPE_SZ, 4096);
  const std::string filler(512, 'x');
  while (write(writer, filler.data(), filler.size()) > 0) {
  }
  close(writer);
}

StuckPrinter::~StuckPrinter() { close(reader_); }

}  // namespace mvz::testing
