#include "terminal/printer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mvz/run_error.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::terminal {

std::string PrinterPathFromEnvironment() {
  const char* path = std::getenv("MVZ_PRINTER");
  return path != nullptr && *path != '\0' ? path : "LPT1";
}

RunError Printer::Failure(ErrorCode code, int error, SourcePlace where) const {
  return RunError(code, "printer " + path_ + ": " + std::strerror(error) + "; " + std::string(AdviceFor(code)),
                  where);
}

void Printer::WriteText(std::string_view text) { Send(std::string(text)); }

void Printer::WriteLine(std::string_view text) { Send(std::string(text) + "\r\n"); }

void Printer::Send(const std::string& bytes) {
  if (!device_.IsOpen()) {
    // O_NONBLOCK only for the opening: a FIFO without a reader is a printer
    // that is not ready, not a reason to hang.
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) throw Failure(ErrorCode::PrinterWriteFault, errno);
    device_ = FileHandle(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (!WriteAll(device_.Get(), bytes)) {
    // No space is what a printer out of paper reports.
    const int error = errno;
    throw Failure(error == ENOSPC ? ErrorCode::PrinterOutOfPaper : ErrorCode::PrinterWriteFault, error);
  }
}

}  // namespace mvz::terminal
