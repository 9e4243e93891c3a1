// What kind of file system holds the data folder, as far as sharing it goes:
// a disk of this machine, where the kernel keeps every writer apart; a
// share that other machines write too, where only a lock kept on the server
// itself (a link made there) keeps them apart; or a share whose clients
// may each keep their own copy of the files, where nothing can.
#pragma once

#include <string_view>

namespace mvz::system {

enum class Sharing {
  ThisMachine,      // appends whole and locks kept by this kernel
  BetweenMachines,  // every write under a lock made by linking on the server
  Unusable,         // writers kept apart only per machine, or not at all
};

struct FileSystemKind {
  std::string_view name;  // for messages: "NFS", "SMB/CIFS", "FUSE", ...
  Sharing sharing = Sharing::ThisMachine;
};

// The kind of the file system whose statfs f_type is `type`.
FileSystemKind FileSystemKindOf(long type);

// The kind of the file system that holds the folder open as `folder` (or
// the current folder for AT_FDCWD). A folder whose file system cannot be
// asked counts as this machine's: that is what it was before.
FileSystemKind FileSystemKindOfFolder(int folder);

}  // namespace mvz::system
