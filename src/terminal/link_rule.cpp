#include "terminal/link_rule.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace mvz::terminal {

std::optional<uid_t> UntrustedLinkOwner(int directory, const char* name) {
  struct stat link {};
  if (fstatat(directory, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
  if (link.st_uid == geteuid()) return std::nullopt;
  // The folder the link sits in: the part of the name before its last "/".
  const std::string path(name);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat owner {};
  if (fstatat(directory, folder.c_str(), &owner, 0) == 0 && owner.st_uid == link.st_uid) return std::nullopt;
  return link.st_uid;
}

}  // namespace mvz::terminal
