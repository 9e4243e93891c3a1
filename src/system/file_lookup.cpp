#include "mvz/system/file_lookup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>

#include "mvz/system/system_calls.hpp"

namespace mvz::system {
namespace {

// The kernel's own limit on the links of one path.
constexpr int MostLinks = 40;

int OpenPath(int folder, const std::string& name, int extra = 0) {
  return OpenIn(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC | extra);
}

// Puts the parts of `path` before those still to be walked, in order.
void WalkFirst(std::string_view path, std::deque<std::string>& parts) {
  std::deque<std::string> these;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) these.emplace_back(part);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
  }
  parts.insert(parts.begin(), these.begin(), these.end());
}

// The target of the link `link` (an O_PATH descriptor of it), or empty.
std::string TargetOf(int link) {
  std::array<char, 4097> target{};
  const ssize_t length = readlinkat(link, "", target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
  return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

Lookup LookUpOnce(int start, std::string_view name) {
  Lookup result;
  const auto fail = [&result](int error) {
    result.error = error;
    return std::move(result);
  };
  const uid_t me = geteuid();
  std::deque<std::string> parts;
  WalkFirst(name, parts);
  if (parts.empty()) return fail(ENOENT);
  FileHandle folder(OpenPath(name.front() == '/' ? AT_FDCWD : start, name.front() == '/' ? "/" : ".", O_DIRECTORY));
  if (!folder.IsOpen()) return fail(errno);
  int links = 0;
  std::optional<struct stat> firstLink;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    FileHandle here(OpenPath(folder.Get(), part));
    struct stat status {};
    if (!here.IsOpen() || !StatusOfOpen(here.Get(), status)) return fail(errno);
    if (S_ISLNK(status.st_mode)) {
      // The first link stands where the caller looked: only the user's own
      // is followed there. Past it, root's are followed too.
      const bool followed = status.st_uid == me || (links > 0 && status.st_uid == 0);
      if (!followed) {
        result.foreignLinkOwner = status.st_uid;
        return fail(EPERM);
      }
      if (++links > MostLinks) return fail(ELOOP);
      if (!firstLink) firstLink = status;
      const std::string target = TargetOf(here.Get());
      if (target.empty()) return fail(ENOENT);
      // A relative target is taken from the link's own folder, as the kernel does.
      if (target.front() == '/') {
        folder = FileHandle(OpenPath(AT_FDCWD, "/", O_DIRECTORY));
        if (!folder.IsOpen()) return fail(errno);
      }
      WalkFirst(target, parts);
      if (parts.empty()) parts.emplace_back(".");  // the target was "/" itself
      continue;
    }
    if (!parts.empty()) {
      if (!S_ISDIR(status.st_mode)) return fail(ENOTDIR);
      folder = std::move(here);
      continue;
    }
    result.found = FoundFile{std::move(here), status, std::move(folder), part, firstLink};
    return result;
  }
  return fail(ENOENT);  // not reached: the last part found something or failed
}

namespace {

// Opened without blocking, whatever the file: an open that must wait (a
// lease another holds on it, a FIFO without a reader) fails at once with
// EWOULDBLOCK instead of holding the program where no key reaches it. The
// flag is then taken off again unless the caller asked for it.
int WithoutBlocking(int flags) { return flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY; }

int BlockingAsAsked(int fd, int flags) {
  if (fd < 0 || (flags & O_NONBLOCK) != 0) return fd;
  const int now = fcntl(fd, F_GETFL);
  if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int OpenFound(const FoundFile& found, int flags) {
  const int fd = OpenThroughProc(found.file.Get(), WithoutBlocking(flags));
  if (fd >= 0 || errno != ENOENT || ProcIsMounted()) return BlockingAsAsked(fd, flags);
  // Without /proc: the name once more, never through a link, and only if it
  // still stands for the file found.
  FileHandle again(OpenIn(found.folder.Get(), found.name, WithoutBlocking(flags) | O_NOFOLLOW));
  struct stat status {};
  if (!again.IsOpen() || !StatusOfOpen(again.Get(), status)) return -1;
  if (IdentityOf(status) != IdentityOf(found.status)) {
    errno = ESTALE;  // the name has been given to another file meanwhile
    return -1;
  }
  return BlockingAsAsked(again.Release(), flags);
}

bool MayAccess(int fd, int mode) {
  if (ProcIsMounted()) return faccessat(AT_FDCWD, DescriptorPath(fd).c_str(), mode, AT_EACCESS) == 0;
  // Without /proc: the permission bits, read as the kernel reads them.
  struct stat status {};
  if (!StatusOfOpen(fd, status)) return false;
  const uid_t me = geteuid();
  if (BitsAllow(status.st_mode, status.st_uid, InGroup(status.st_gid), me, mode)) return true;
  errno = EACCES;
  return false;
}

bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

bool BitsAllow(mode_t mode, uid_t owner, bool memberOfGroup, uid_t me, int wanted) {
  if (me == 0) return true;
  const unsigned shift = owner == me ? 6 : memberOfGroup ? 3 : 0;
  const auto bits = static_cast<unsigned>(((wanted & R_OK) != 0 ? 4 : 0) | ((wanted & W_OK) != 0 ? 2 : 0));
  return ((static_cast<unsigned>(mode) >> shift) & bits) == bits;
}

bool MayRemoveFrom(const struct stat& folderStatus, uid_t owner, uid_t me) {
  return (folderStatus.st_mode & S_ISVTX) == 0 || me == 0 || me == owner || me == folderStatus.st_uid;
}

bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  std::array<gid_t, 1024> groups{};
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace mvz::system
