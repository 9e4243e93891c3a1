// Run-time errors: where they come from and how their message reads.
#include "mvz/run_error.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace mvz {

RunError::RunError(ErrorCode code, std::string diagnostic, SourcePlace where)
    : code_(code),
      segment_(where.subsystem),
      offset_(static_cast<std::uint16_t>(where.line)),
      diagnostic_(std::move(diagnostic)) {}

std::string_view AdviceFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::FileNotFound:
      return "to start a fresh pair of data files in this folder, run 'mvz --new'";
    case ErrorCode::TooManyOpenFiles:
      return "too many files are open; close some programs and try again";
    case ErrorCode::FileAccessDenied:
      return "you need read and write access to MVZ.DAD, MVZ.SAI and their folder "
             "(see 'Sharing a folder' in mvz(6))";
    case ErrorCode::DiskRead:
      return "the data could not be read; check the disk";
    case ErrorCode::DiskWrite:
      return "the data could not be written; the disk may be full or a file size limit reached";
    case ErrorCode::InvalidNumericFormat:
      return "a data file holds a line that is not a number; mend or remove that line";
    case ErrorCode::PrinterOutOfPaper:
      return "the printer has no room (out of paper?); set MVZ_PRINTER to another printer or file";
    case ErrorCode::PrinterWriteFault:
      return "the printer could not be written; check it, or set MVZ_PRINTER to a printer or file";
    case ErrorCode::HeapOverflow:
      return "out of memory; close other programs or raise the memory limit (ulimit -v)";
  }
  return "an operation failed";
}

std::string ExplanationOf(const RunError& error) {
  if (!error.Diagnostic().empty()) return error.Diagnostic();
  std::array<char, 24> code{};
  std::snprintf(code.data(), code.size(), "run-time error %03d: ", error.ExitStatus());
  return code.data() + std::string(AdviceFor(error.Code()));
}

std::string RunError::Message() const {
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "Runtime error %03d at %04X:%04X.", ExitStatus(),
                static_cast<unsigned>(segment_), static_cast<unsigned>(offset_));
  return text.data();
}

}  // namespace mvz
