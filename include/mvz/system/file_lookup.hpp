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
// on the descriptor's file, not on a name.
bool MayAccess(int fd, int mode);

// True when the user running the program is a member of `group`.
bool InGroup(gid_t group);

}  // namespace mvz::system
