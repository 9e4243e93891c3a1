// Looking a name up once. Others who share a folder may swap any name in it
// at any moment, so a name is resolved a single time, to a descriptor that
// holds on to the very file it found (O_PATH, never following a link by
// itself). Its type, its owner and the open that uses it all go through that
// descriptor, never through the name again.
//
// A symbolic link is followed only when it belongs to the user running the
// program (root's own when root runs it), whoever owns the folder: anyone
// else's link could aim the program at a file of the candidate's. On the way
// to the target of a link that may be followed, links of root (/var/run,
// say) are followed too: root may write anywhere anyway.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "mvz/system/file_handle.hpp"

namespace mvz::system {

// Two descriptors, or two lookups, stand for the same file when these agree.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// What a name stood for when it was looked up.
struct FoundFile {
  FileHandle file;        // the file itself (O_PATH: only fstat and reopening)
  struct stat status {};  // its type, owner, mode and identity
  FileHandle folder;      // the folder that holds it (O_PATH)
  std::string name;       // its name in that folder
  // The user's own link that led to it, as it was, when one did.
  std::optional<struct stat> link;
};

struct Lookup {
  std::optional<FoundFile> found;
  int error = 0;  // errno of the step that failed, when nothing was found
  // Set when a link of another user stood in the way (error is then EPERM).
  std::optional<uid_t> foreignLinkOwner;
};

// Looks up `name` in `folder` (an open folder or AT_FDCWD) once: any type
// of file is found (the caller decides what it accepts), a link by the rule
// above. A link to a file that does not exist finds nothing (ENOENT).
Lookup LookUpOnce(int folder, std::string_view name);

// Opens the file a lookup found, with `flags` (O_RDONLY, O_RDWR, O_WRONLY |
// O_APPEND...): the very same file, whatever its name stands for by now.
// The open never blocks: a file another holds a lease on fails with
// EWOULDBLOCK (busy: try again after a pause). -1 and errno when it fails.
int OpenFound(const FoundFile& found, int flags);

// True when the user running the program may open the file `fd` stands for
// as `mode` asks (R_OK, W_OK, as for access): the kernel's own check, made
// on the descriptor's file, not on a name. False with errno set otherwise:
// one of those IsRefusal accepts when the answer is no, another when the
// file could not even be asked about.
bool MayAccess(int fd, int mode);

// True for an errno that says "not allowed" (the access itself refused, a
// read-only file system), not that the system failed to answer.
bool IsRefusal(int error);

// True when the bits `mode` of a file owned by `owner` and `group` let the
// user `me` (a member of the group or not) read or write it as `wanted`
// (R_OK, W_OK) asks: the owner's bits for the owner, the group's for a
// member, the others' for everyone else; root passes.
bool BitsAllow(mode_t mode, uid_t owner, bool memberOfGroup, uid_t me, int wanted);

// True when `me` may remove or replace a name owned by `owner` from a folder
// of `folderStatus` that `me` may write: in a sticky folder only the name's
// owner, the folder's owner and root may.
bool MayRemoveFrom(const struct stat& folderStatus, uid_t owner, uid_t me);

// True when the user running the program is a member of `group`.
bool InGroup(gid_t group);

}  // namespace mvz::system
