// The status of a file as the server of a share has it now, not as this
// machine last saw it: a client keeps sizes and times for a while, and
// another machine may have written the file since.
#pragma once

namespace mvz::system {

// Asks the file system for the status of the file open as `fd` afresh
// (statx with AT_STATX_FORCE_SYNC), so that this machine's cached size and
// times are the server's from here on: fstat, reads and appends at the end
// then see what the other machines wrote. On a file system of this machine
// that is an ordinary fstat. False, with errno set, when it fails.
bool RefreshStatusFromServer(int fd);

}  // namespace mvz::system
