// The lock that keeps the writers of a register on a share apart, whichever
// machine they run on: the link-count dot-lock that mail programs use on
// NFS. A client's own locks (POSIX, OFD) hold on its machine alone on many
// shares (FUSE keeps them to each mount), and O_APPEND is no end of the file
// between machines (a client appends at the end it last saw). A link made on
// the server, though, is made once for everyone: the lock is the name
// MVZ.DAD.lock, made by linking a file of our own to it; whoever's file it
// then is holds the lock.
//
// A lock is ours when the file under the name holds the words we wrote into
// our own file: a link's answer cannot be trusted over NFS (a request sent
// again after a lost reply fails with EEXIST though the link was made), and
// a FUSE share such as sshfs gives a file no lasting inode number or link
// count to compare. A lock whose file was last changed more than
// StaleLockSeconds before the server's own time is stale (its run ended
// without taking it away, say by a power cut) and is removed, the rule of
// the mail programs.
#pragma once

#include <string>
#include <string_view>

#include "mvz/records/ranking.hpp"
#include "mvz/system/file_handle.hpp"

namespace mvz::records {

inline constexpr std::string_view MachinesLockName = "MVZ.DAD.lock";
inline constexpr int StaleLockSeconds = 300;

class MachinesLock {
 public:
  // Makes the lock in `folder`, while another run holds it pausing by
  // `busy` between tries (the caller shows why, and a key or a signal ends
  // the run from there) for `patienceMs` of pauses at most, or for as long
  // as it takes when that is negative: a held lock goes stale in the end.
  // A folder where the lock cannot be made at all is run-time error 5 (no
  // links there) or the failure's own.
  MachinesLock(int folder, const BusyWait& busy, int patienceMs = -1);
  MachinesLock(const MachinesLock&) = delete;
  MachinesLock& operator=(const MachinesLock&) = delete;
  // Takes the lock away, if it is still ours.
  ~MachinesLock();

  [[nodiscard]] bool Held() const { return held_; }

 private:
  int folder_;
  std::string words_;      // what our file holds, and so the lock while it is ours
  std::string temporary_;  // our own file's name
  bool held_ = false;
};

// 0 when links can be made in `folder`, the means of the lock; otherwise the
// error (errno) of the try. Leaves nothing behind.
int LinksFailIn(int folder);

// The register in `folder`, opened afresh with `flags` and its status asked
// of the server (a client keeps sizes for a while): what the other
// machines have written is there to read and to append after.
system::FileHandle OpenRegisterAsTheServerHasIt(int folder, int flags);

}  // namespace mvz::records
