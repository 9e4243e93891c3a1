// Run-time errors: where they come from and how their message reads.
#include "mvz/system/run_error.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "mvz/system/translation.hpp"

namespace mvz {

RunError::RunError(ErrorCode code, std::string diagnostic, SourcePlace where)
    : code_(code),
      segment_(where.subsystem),
      offset_(static_cast<std::uint16_t>(where.line)),
      diagnostic_(std::move(diagnostic)) {}

// The diagnostic copies the cause before the cause is moved from. Members are initialised in the
// order of their declaration, so diagnostic_ has to be declared before cause_, whatever the order
// written here.
RunError::RunError(ErrorCode code, std::string cause, std::string_view advice, SourcePlace where)
    : code_(code),
      segment_(where.subsystem),
      offset_(static_cast<std::uint16_t>(where.line)),
      diagnostic_(cause + "; " + std::string(advice)),
      cause_(std::move(cause)) {}

// The switch has no default, so a compiler that checks enumerations can point out a new code
// without advice; the return after it serves values that match no case.
std::string_view AdviceFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::FileNotFound:
      // TRANSLATORS: the advice texts below follow "FILE in FOLDER: the system's error text; ", "printer
      // PATH: the system's error text; " or "run-time error NNN: ".
      return Translated("start a new pair of data files in an empty folder with 'mvz --new', "
                        "or go to the folder that holds MVZ.DAD and MVZ.SAI");
    case ErrorCode::TooManyOpenFiles:
      return Translated("no file descriptor is left; raise the limit of open files (ulimit -n) "
                        "or close other programs, then try again");
    case ErrorCode::FileAccessDenied:
      return Translated("you need read and write access to MVZ.DAD, MVZ.SAI and their folder "
                        "(see SHARING in 'man 6 mvz')");
    case ErrorCode::DiskRead:
      return Translated("the data could not be read; check the disk");
    case ErrorCode::DiskWrite:
      return Translated("the data could not be written; make room on the disk, or raise the file "
                        "size limit (ulimit -f) or the quota, then take the test again");
    case ErrorCode::InvalidNumericFormat:
      return Translated("a data file holds a line that is not a number; mend or remove that line");
    case ErrorCode::PrinterOutOfPaper:
      return Translated("the printer has no room (out of paper?); set MVZ_PRINTER to another printer or file");
    case ErrorCode::PrinterWriteFault:
      return Translated("the printer could not be written; check it, or set MVZ_PRINTER to a printer or file");
    case ErrorCode::HeapOverflow:
      return Translated("out of memory; close other programs or raise the memory limit (ulimit -v)");
  }
  return Translated("an operation failed");
}

std::string_view AdviceOnceRecordedFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::DiskWrite:
      return Translated("the result is recorded in MVZ.DAD; once there is room on the disk (or the file size "
                        "limit or the quota is raised), the next test brings the ranking up to date");
    case ErrorCode::TooManyOpenFiles:
      return Translated("the result is recorded in MVZ.DAD; with a higher limit of open files (ulimit -n), "
                        "the next test brings the ranking up to date");
    case ErrorCode::FileAccessDenied:
      return Translated("the result is recorded in MVZ.DAD; once this is mended (see SHARING in 'man 6 mvz'), "
                        "the next test brings the ranking up to date");
    default:
      return Translated("the result is recorded in MVZ.DAD; the next test brings the ranking up to date");
  }
}

// An error whose result is not recorded gives its diagnostic unchanged, or its number and the
// general advice when the diagnostic is empty. Once the result is recorded, the advice from
// AdviceOnceRecordedFor takes the place of the old one or follows it.
std::string ExplanationOf(const RunError& error) {
  if (error.ResultRecorded()) {
    // Advice that would send the candidate back to the test is replaced; any
    // other (mend a line, check the printer) stays, and the note follows it.
    const bool retryAdvice = error.Code() == ErrorCode::DiskWrite || error.Code() == ErrorCode::DiskRead ||
                             error.Code() == ErrorCode::TooManyOpenFiles ||
                             error.Code() == ErrorCode::FileAccessDenied;
    // Copied into a string because "%s" needs a terminating zero, which a string_view does not
    // promise.
    const std::string advice(AdviceOnceRecordedFor(error.Code()));
    // The diagnostic already ends in the old advice, so the new text is built from the cause
    // alone: cause "C" with diagnostic "C; try again" becomes "C; the result is recorded...".
    // Without a separate cause the old advice can't be cut off, and the whole diagnostic is kept
    // below.
    if (retryAdvice && !error.Cause().empty()) return error.Cause() + "; " + advice;
    if (error.Diagnostic().empty()) {
      return Formatted(Translated("run-time error %03d: %s"), error.ExitStatus(), advice.c_str());
    }
    return error.Diagnostic() + "; " + advice;
  }
  if (!error.Diagnostic().empty()) return error.Diagnostic();
  // TRANSLATORS: the error's number in three digits, and one of the advice texts above.
  return Formatted(Translated("run-time error %03d: %s"), error.ExitStatus(),
                   std::string(AdviceFor(error.Code())).c_str());
}

std::string RunError::Message() const {
  // A three-digit status and two four-digit hexadecimal numbers make 31 characters, 32 with the
  // terminating zero. Anything longer than the array would be cut by snprintf, not written past
  // its end.
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "Runtime error %03d at %04X:%04X.", ExitStatus(),
                static_cast<unsigned>(segment_), static_cast<unsigned>(offset_));
  return text.data();
}

}  // namespace mvz
