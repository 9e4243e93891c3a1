#include "terminal/printer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "mvz/run_error.hpp"

namespace mvz::terminal {

std::string PrinterPathFromEnvironment() {
  const char* path = std::getenv("MVZ_PRINTER");
  return path != nullptr && *path != '\0' ? path : "LPT1";
}

void Printer::WriteText(std::string_view text) { Send(text); }

void Printer::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Send(line);
}

void Printer::Send(std::string_view bytes) {
  if (!device_.IsOpen()) {
    // O_NONBLOCK only for the opening: a FIFO without a reader is a printer
    // that is not ready, not a reason to hang.
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) throw RunError(ErrorCode::PrinterWriteFault);
    device_ = FileHandle(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  while (!bytes.empty()) {
    const ssize_t written = write(device_.Get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // No space is what a printer out of paper reports.
      throw RunError(written < 0 && errno == ENOSPC ? ErrorCode::PrinterOutOfPaper
                                                    : ErrorCode::PrinterWriteFault);
    }
  }
}

}  // namespace mvz::terminal
