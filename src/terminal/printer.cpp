#include "terminal/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "terminal/link_rule.hpp"
#include "terminal/slow_wait.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::terminal {
namespace {

constexpr std::string_view DefaultPrinter = "LPT1";

}  // namespace

std::string PrinterPathFromEnvironment() {
  const char* path = std::getenv("MVZ_PRINTER");
  return path != nullptr && *path != '\0' ? path : std::string(DefaultPrinter);
}

RunError Printer::Failure(ErrorCode code, int error, SourcePlace where) const {
  return RunError(code,
                  Formatted(Translated("printer %s: %s; %s"), path_.c_str(), std::strerror(error),
                            std::string(AdviceFor(code)).c_str()),
                  where);
}

void Printer::WriteText(std::string_view text) { Send(std::string(text)); }

void Printer::WriteLine(std::string_view text) { Send(std::string(text) + "\r\n"); }

void Printer::Send(const std::string& bytes) {
  if (!device_.IsOpen()) {
    // Opened and written without blocking: a device that is not ready must
    // not hold the program where no key can reach it. A FIFO without a
    // reader is a printer that is not there at all.
    // The default spool file sits in a folder others may write to, so a link
    // there is followed only by the link rule; a printer named in
    // MVZ_PRINTER is the user's own choice and is taken as given.
    constexpr int Flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const bool spoolFile = path_ == DefaultPrinter;
    int fd = open(path_.c_str(), Flags | (spoolFile ? O_NOFOLLOW : 0), 0666);
    struct stat planted {};
    // ELOOP as a rule; some kernels refuse such a link in a sticky folder with EACCES.
    if (fd < 0 && spoolFile && lstat(path_.c_str(), &planted) == 0 && S_ISLNK(planted.st_mode)) {
      if (const auto owner = UntrustedLinkOwner(AT_FDCWD, path_.c_str())) {
        throw RunError(ErrorCode::PrinterWriteFault,
                       Formatted(Translated("printer %s: a symbolic link of another user (uid %u), not "
                                            "followed; remove it, or set MVZ_PRINTER to the printer"),
                                 path_.c_str(), static_cast<unsigned>(*owner)));
      }
      fd = open(path_.c_str(), Flags, 0666);
    }
    if (fd < 0) throw Failure(ErrorCode::PrinterWriteFault, errno);
    device_ = FileHandle(fd);
    // A spool file with a second name may be another file in disguise (the
    // register, say): the report is not written into it.
    struct stat status {};
    if (spoolFile && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) {
      device_.Close();
      throw RunError(ErrorCode::PrinterWriteFault,
                     Formatted(Translated("printer %s: a file with other names (a hard link), not written; "
                                          "remove it, or set MVZ_PRINTER to the printer"),
                               path_.c_str()));
    }
  }
  std::optional<SlowWait> slow;
  const auto waitForThePrinter = [&] {
    if (console_ == nullptr) {
      pollfd watched{device_.Get(), POLLOUT, 0};
      poll(&watched, 1, -1);
      return;
    }
    if (!slow) slow.emplace(*console_, Translated("Waiting for the printer... (Ctrl-C ends the wait)"));
    slow->Until(device_.Get(), POLLOUT);
  };
  if (!WriteAll(device_.Get(), bytes, std::nullopt, waitForThePrinter)) {
    // No space is what a printer out of paper reports.
    const int error = errno;
    throw Failure(error == ENOSPC ? ErrorCode::PrinterOutOfPaper : ErrorCode::PrinterWriteFault, error);
  }
}

}  // namespace mvz::terminal
