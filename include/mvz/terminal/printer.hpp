// The printer channel: a file or device that printed reports are appended to.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mvz/system/file_handle.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/console.hpp"

namespace mvz::terminal {

// The printer's path: $MVZ_PRINTER, or a spool file LPT1 in the current
// directory. Only a path is taken from the environment; nothing is run. A
// relative path is inside the data folder and gets LPT1's rule (no link of
// another user followed, no file with a second name written); an absolute
// one is taken as given.
std::string PrinterPathFromEnvironment();

// Bound to its path at start-up, but opened (and a spool file created) only by
// the first write, so a run that never prints leaves nothing behind and a
// missing printer stops only a candidate who asks to print. Reports are
// appended. Every write goes straight to the device.
// A printer that takes no data (an offline device, a full pipe) is waited
// for on the `console`, which shows why and lets Ctrl-C and the stop signals
// end the wait; without one the wait is a plain one.
class Printer {
 public:
  explicit Printer(std::string path, Console* console = nullptr)
      : path_(std::move(path)), console_(console) {}

  // The files the printer must never be, asked for when it is opened (the
  // register and the ranking): a printer that turns out to be one of them,
  // whatever name led to it, is run-time error 160 and is not written.
  void KeepApartFrom(std::function<std::vector<system::FileIdentity>()> dataFiles) { dataFiles_ = std::move(dataFiles); }

  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});

 private:
  void Open();
  void Send(const std::string& bytes);
  // The run-time error for a failed printer operation, naming the printer.
  [[nodiscard]] RunError Failure(ErrorCode code, int error, SourcePlace where = SourcePlace::Here()) const;
  // Error 160 for a printer that is not written to: `format` is a translated
  // text whose one %s is the printer's quoted name.
  [[nodiscard]] RunError Refusal(const char* format, SourcePlace where = SourcePlace::Here()) const;
  // Error 160 for another user's link on the way to the printer.
  [[nodiscard]] RunError ForeignLink(uid_t owner, SourcePlace where = SourcePlace::Here()) const;

  std::string path_;
  Console* console_;
  std::function<std::vector<system::FileIdentity>()> dataFiles_;
  system::FileHandle device_;
};

}  // namespace mvz::terminal
