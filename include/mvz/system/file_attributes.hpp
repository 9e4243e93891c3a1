// What the permission bits of a file do not tell: the attributes no
// permission overrides (chattr +a, +i), which make a write or a replacement
// fail with EPERM even for the file's owner, so that a message names them
// rather than a permission; and whether an access control list decides who
// may open it.
#pragma once

#include <string_view>

namespace mvz::system {

enum class FileAttribute { None, AppendOnly, Immutable };

// The attribute of the regular file `name` in `folder` (an open folder or
// AT_FDCWD), looked up without following a link; nothing but a regular file
// is ever opened for it. None when it has neither, or it cannot be told.
FileAttribute AttributeOf(int folder, std::string_view name);

// True when the file open as `fd` (O_PATH will do) carries an access
// control list: its group bits are then the list's mask, and who may open
// it is for the kernel to tell, not the bits.
bool HasAccessControlList(int fd);

}  // namespace mvz::system
