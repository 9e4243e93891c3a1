/*
 * Looks up file properties that the mode bits do not show, reporting a failed query as no
 * attribute or no list.
 */
#include "mvz/system/file_attributes.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

#include "mvz/system/file_handle.hpp"
#include "mvz/system/system_calls.hpp"

namespace mvz::system {

FileAttribute AttributeOf(int folder, std::string_view name) {
  const std::string path(name);
  // O_PATH needs no read permission on the file; with O_NOFOLLOW a symbolic link is opened itself
  // and fails the S_ISREG test.
  const FileHandle found(OpenIn(folder, path, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!found.IsOpen() || !StatusOfOpen(found.Get(), status) || !S_ISREG(status.st_mode)) return FileAttribute::None;
  // The flags are read through a descriptor that may read; the very file
  // found, reopened, never the name again.
  const FileHandle file(OpenThroughProc(found.Get(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  int flags = 0;
  if (!file.IsOpen() || ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) != 0) return FileAttribute::None;
  // With both flags set, Immutable is reported.
  if ((flags & FS_IMMUTABLE_FL) != 0) return FileAttribute::Immutable;
  if ((flags & FS_APPEND_FL) != 0) return FileAttribute::AppendOnly;
  return FileAttribute::None;
}

bool HasAccessControlList(int fd) {
  // Size 0 asks only for the value's length; a missing list gives -1, so false.
  return getxattr(DescriptorPath(fd).c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

}  // namespace mvz::system
