/*
 * An fsync cut short by a signal is tried again, not reported.
 */
#include "records/durable_write.hpp"

#include <unistd.h>

#include "terminal/system_calls.hpp"

namespace mvz::records {

bool SyncToDisk(int fd) { return terminal::RetryOnInterrupt([fd] { return fsync(fd); }) == 0; }

}  // namespace mvz::records
