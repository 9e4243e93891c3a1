#include "records/register_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"

namespace mvz::records {

RegisterLock::RegisterLock(int dataDirectory)
    : file_(OpenDataFile(dataDirectory, RegisterFileName, O_RDONLY)) {
  // The holder never waits for the keyboard, so the wait is short; signals
  // that interrupt it are acted on at the next console operation.
  while (flock(file_.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw RunError(OpenErrorCode(errno, ErrorCode::DiskWrite));
  }
}

}  // namespace mvz::records
