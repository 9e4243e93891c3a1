// The ways a run ends early: a run-time error, Ctrl-Break, or a signal that
// asks the program to stop. Each is thrown to the top, where the program gives
// the terminal back and leaves with the right status.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace mvz {

// Run-time error codes, which are also the program's exit statuses.
enum class ErrorCode : int {
  FileNotFound = 2,
  TooManyOpenFiles = 4,
  FileAccessDenied = 5,
  DiskRead = 100,  // also: the keyboard input has ended
  DiskWrite = 101,
  InvalidNumericFormat = 106,
  HeapOverflow = 203,  // memory could not be allocated
  PrinterOutOfPaper = 159,
  PrinterWriteFault = 160,
};

// The subsystem whose code is being compiled: each layer's library is built
// with its number (1 flow, 2 sections, 3 results, 4 records, 5 terminal, 6
// the platform library); code outside the layers (tests, tools) has none.
#ifndef MVZ_SUBSYSTEM
#define MVZ_SUBSYSTEM 0
#endif

// Where in the source a failure was raised. Taken as a default argument, it
// names the caller's subsystem and line (as std::source_location names the
// caller's file and line).
struct SourcePlace {
  std::uint16_t subsystem = 0;
  unsigned line = 0;

  static constexpr SourcePlace Here(std::uint16_t subsystem = MVZ_SUBSYSTEM, unsigned line = __builtin_LINE()) {
    return SourcePlace{subsystem, line};
  }
};

// A failed console, file or printer operation. The location names where it
// failed: the subsystem and the source line, shown as "SSSS:LLLL" in
// hexadecimal.
class RunError : public std::exception {
 public:
  explicit RunError(ErrorCode code, std::string diagnostic = {},
                    SourcePlace where = SourcePlace::Here());
  // A failure whose diagnostic is `cause` ("what failed: why") and then
  // `advice`, kept apart so that the advice can change once the result of
  // the test is in the register.
  RunError(ErrorCode code, std::string cause, std::string_view advice, SourcePlace where);

  [[nodiscard]] ErrorCode Code() const { return code_; }
  [[nodiscard]] int ExitStatus() const { return static_cast<int>(code_); }
  [[nodiscard]] std::uint16_t Segment() const { return segment_; }
  [[nodiscard]] std::uint16_t Offset() const { return offset_; }
  // One line for standard error that names what failed and what to do
  // ("MVZ.DAD line 7: ..."); empty when the code's advice says all there is.
  [[nodiscard]] const std::string& Diagnostic() const { return diagnostic_; }
  // "Runtime error 106 at 0004:00A1." without the line end.
  [[nodiscard]] std::string Message() const;
  [[nodiscard]] const char* what() const noexcept override { return "mvz run-time error"; }

  // What failed and why, without the advice; empty when the diagnostic was
  // given whole.
  [[nodiscard]] const std::string& Cause() const { return cause_; }
  // Set once the candidate's line is in the register: from then on nothing
  // may ask for the test again (it would count twice).
  void SetResultRecorded() { resultRecorded_ = true; }
  [[nodiscard]] bool ResultRecorded() const { return resultRecorded_; }

 private:
  ErrorCode code_;
  std::uint16_t segment_;
  std::uint16_t offset_;
  std::string diagnostic_;
  std::string cause_;
  bool resultRecorded_ = false;
};

// What the owner of the folder or the candidate can do about a failure with
// this code, in a few words for the standard-error line.
std::string_view AdviceFor(ErrorCode code);

// What to do about a failure with this code once the result of the test is
// in the register: never to take the test again.
std::string_view AdviceOnceRecordedFor(ErrorCode code);

// The standard-error line of a failure, without "mvz: " and the line end:
// the error's own diagnostic when it has one, else its code and the advice.
// Once the result is recorded, it says so, and advice that would have the
// test taken again gives way to AdviceOnceRecordedFor.
std::string ExplanationOf(const RunError& error);

// Ctrl-Break (Ctrl-C): the program ends with "^C" and exit status 255.
struct CtrlBreak : std::exception {
  [[nodiscard]] const char* what() const noexcept override { return "Ctrl-Break"; }
};

// SIGTERM or SIGHUP arrived: the terminal is given back and the program then
// ends by that same signal.
struct StopSignal : std::exception {
  explicit StopSignal(int number) : signal(number) {}
  int signal;
  [[nodiscard]] const char* what() const noexcept override { return "stop signal"; }
};

}  // namespace mvz
