#include "records/register_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {

RegisterLock::RegisterLock(int dataDirectory)
    : file_(OpenDataFile(dataDirectory, RegisterFileName, O_RDONLY)) {
  // The holder never waits for the keyboard, so the wait is short; signals
  // that interrupt it are acted on at the next console operation.
  if (terminal::RetryOnInterrupt([this] { return flock(file_.Get(), LOCK_EX); }) != 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), dataDirectory, RegisterFileName, error);
  }
}

}  // namespace mvz::records
