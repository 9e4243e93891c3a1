// Flushing data files to the disk; writes go through terminal::WriteAll, which
// either completes or reports why not, so the caller can undo a partial
// change before it ends the run.
#pragma once

namespace mvz::records {

// Flushes the file to the disk. False (errno set) when that fails.
bool SyncToDisk(int fd);

}  // namespace mvz::records
