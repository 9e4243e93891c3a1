#include "mvz/terminal/fd_output.hpp"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "mvz/system/deadline.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/system/wait.hpp"

namespace mvz::terminal {

bool FdOutput::WaitUntilWritable() {
  for (;;) {
    const WaitEnd end = keys_ != nullptr ? keys_->WaitForDevice(fd_, POLLOUT, system::Deadline::Never())
                                         : EndOf(system::WaitFor(fd_, POLLOUT, system::Deadline::Never()));
    if (end == WaitEnd::Ready) return true;
    // While the run is ending a key or a signal only drops what the output
    // has not taken; without a handler, so does anything but room.
    if (ending_ || !handler_) return false;
    try {
      if (!handler_(end)) return false;
    } catch (...) {
      ending_ = true;
      throw;
    }
  }
}

void FdOutput::Write(std::string_view bytes) {
  if (broken_) return;
  // Counted once written: a wait told afterwards comes after these bytes.
  const bool whole = system::WriteAll(fd_, bytes, std::nullopt, [this] { return WaitUntilWritable(); });
  if (beacon_ != nullptr) beacon_->CountWritten(bytes.size());
  if (whole) return;
  // What the output did not take is dropped, and so is all that follows.
  const int error = errno;
  broken_ = true;
  if (error == EAGAIN || ending_ || std::uncaught_exceptions() > 0 || !handler_) return;
  // A terminal that has gone away fails its writes (EIO) before its
  // hang-up is seen, which signals are let in only while waiting: the
  // hang-up, if it came, is what ends the run.
  if (const auto signalled = system::TakeSignalled()) handler_(EndOf(*signalled));
  throw RunError(ErrorCode::DiskWrite,
                 Formatted(Translated("the screen could not be written: %s"), std::strerror(error)));
}

}  // namespace mvz::terminal
