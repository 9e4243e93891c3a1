#include "terminal/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "system/message_bytes.hpp"
#include "system/wait.hpp"
#include "system/system_calls.hpp"
#include "terminal/slow_wait.hpp"

namespace mvz::terminal {
namespace {

constexpr std::string_view DefaultPrinter = "LPT1";

// Opened and written without blocking: a device that is not ready must not
// hold the program where no key can reach it. A FIFO without a reader is a
// printer that is not there at all.
constexpr int PrinterFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

std::string PrinterPathFromEnvironment() {
  const char* path = std::getenv("MVZ_PRINTER");
  return path != nullptr && *path != '\0' ? path : std::string(DefaultPrinter);
}

RunError Printer::Failure(ErrorCode code, int error, SourcePlace where) const {
  return RunError(code,
                  // TRANSLATORS: the printer's path, the system's error text, and one of the advice texts of
                  // run_error.cpp.
                  Formatted(Translated("printer %s: %s; %s"), system::QuotedName(path_).c_str(), std::strerror(error),
                            std::string(AdviceFor(code)).c_str()),
                  where);
}

RunError Printer::ForeignLink(uid_t owner, SourcePlace where) const {
  return RunError(ErrorCode::PrinterWriteFault,
                  // TRANSLATORS: the printer's path, and the number of the link's owner.
                  Formatted(Translated("printer %s: a symbolic link of another user (uid %u), not "
                                       "followed; remove it, or set MVZ_PRINTER to the printer"),
                            system::QuotedName(path_).c_str(), static_cast<unsigned>(owner)),
                  where);
}

RunError Printer::Refusal(const char* format, SourcePlace where) const {
  return RunError(ErrorCode::PrinterWriteFault, Formatted(format, system::QuotedName(path_).c_str()), where);
}

void Printer::WriteText(std::string_view text) { Send(std::string(text)); }

void Printer::WriteLine(std::string_view text) { Send(std::string(text) + "\r\n"); }

void Printer::Open() {
  // A relative path (the default LPT1 among them) is inside the data folder,
  // which others may write to: every link on the way is looked up once and
  // followed only when it is the user's own, the printer file itself is
  // made or opened without following a link, and a file there with a second
  // name is not written. An absolute path is the user's own choice, taken
  // as given.
  const bool insideTheFolder = !path_.empty() && path_.front() != '/';
  int fd = -1;
  if (!insideTheFolder) {
    fd = system::OpenIn(AT_FDCWD, path_, PrinterFlags | O_CREAT, 0666);
  } else {
    const auto slash = path_.rfind('/');
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::optional<system::FoundFile> folder;
    if (slash != std::string::npos) {
      system::Lookup lookup = system::LookUpOnce(AT_FDCWD, path_.substr(0, slash + 1) + ".");
      if (lookup.foreignLinkOwner) throw ForeignLink(*lookup.foreignLinkOwner);
      if (!lookup.found) throw Failure(ErrorCode::PrinterWriteFault, lookup.error);
      if (!S_ISDIR(lookup.found->status.st_mode)) throw Failure(ErrorCode::PrinterWriteFault, ENOTDIR);
      folder = std::move(lookup.found);
    }
    const int at = folder ? folder->file.Get() : AT_FDCWD;
    fd = system::OpenIn(at, name, PrinterFlags | O_CREAT | O_NOFOLLOW, 0666);
    // ELOOP for a link as a rule; a sticky folder may refuse with EACCES.
    if (fd < 0 && (errno == ELOOP || errno == EACCES)) {
      const int error = errno;
      const system::Lookup lookup = system::LookUpOnce(at, name);
      if (lookup.foreignLinkOwner) throw ForeignLink(*lookup.foreignLinkOwner);
      if (!lookup.found || !lookup.found->link) throw Failure(ErrorCode::PrinterWriteFault, lookup.found ? error : lookup.error);
      fd = system::OpenFound(*lookup.found, PrinterFlags);
    }
  }
  if (fd < 0) throw Failure(ErrorCode::PrinterWriteFault, errno);
  system::FileHandle device(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) throw Failure(ErrorCode::PrinterWriteFault, errno);
  if (S_ISREG(status.st_mode)) {
    // A spool file with a second name may be another file in disguise.
    if (insideTheFolder && status.st_nlink > 1) {
      // TRANSLATORS: %s is the printer's path.
      throw Refusal(Translated("printer %s: a file with other names (a hard link), not written; "
                               "remove it, or set MVZ_PRINTER to the printer"));
    }
    // Compared on the descriptor itself, so that no name swapped or linked
    // meanwhile gets the report into a data file.
    if (dataFiles_) {
      const std::vector<system::FileIdentity> known = dataFiles_();
      if (std::find(known.begin(), known.end(), system::IdentityOf(status)) != known.end()) {
        // TRANSLATORS: %s is the printer's path.
        throw Refusal(Translated("printer %s: the register or the ranking itself, not written; set "
                                 "MVZ_PRINTER to the printer"));
      }
    }
  }
  device_ = std::move(device);
}

void Printer::Send(const std::string& bytes) {
  if (!device_.IsOpen()) Open();
  std::optional<SlowWait> slow;
  const auto waitForThePrinter = [&] {
    if (console_ == nullptr) {
      return system::WaitFor(device_.Get(), POLLOUT, system::Deadline::Never()) == system::WaitEnd::Ready;
    }
    if (!slow) slow.emplace(*console_, Translated("Waiting for the printer... (Ctrl-C ends the wait)"));
    slow->Until(device_.Get(), POLLOUT);
    return true;
  };
  if (!system::WriteAll(device_.Get(), bytes, std::nullopt, waitForThePrinter)) {
    // No space is what a printer out of paper reports.
    const int error = errno;
    throw Failure(error == ENOSPC ? ErrorCode::PrinterOutOfPaper : ErrorCode::PrinterWriteFault, error);
  }
}

}  // namespace mvz::terminal
