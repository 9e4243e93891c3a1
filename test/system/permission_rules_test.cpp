// The permission bits read as the kernel reads them, for a system without
// /proc to ask it through, and the sticky folder's rule of who may remove a
// name from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mvz/system/file_lookup.hpp"

namespace mvz::system {
namespace {

constexpr uid_t Me = 1000;
constexpr uid_t Other = 2000;

struct BitsCase {
  const char* what;
  mode_t mode;
  uid_t owner;
  bool member;
  uid_t me;
  int wanted;
  bool allowed;
};

TEST(PermissionBits, OnlyTheClassTheUserIsInCounts) {
  const BitsCase cases[] = {
      {"owner reads and writes", 0600, Me, false, Me, R_OK | W_OK, true},
      {"owner without write, though the group has it", 0460, Me, true, Me, W_OK, false},
      {"owner without read, though the others have it", 0204, Me, false, Me, R_OK, false},
      {"member by the group's bits", 0060, Other, true, Me, R_OK | W_OK, true},
      {"member without the group's write, though the others have it", 0646, Other, true, Me, W_OK, false},
      {"anyone else by the others' bits", 0006, Other, false, Me, R_OK | W_OK, true},
      {"anyone else, group bits not theirs", 0660, Other, false, Me, R_OK, false},
      {"read alone asked, write missing", 0644, Other, false, Me, R_OK, true},
      {"both asked, one missing", 0644, Other, false, Me, R_OK | W_OK, false},
      {"root passes whatever the bits", 0000, Other, false, 0, R_OK | W_OK, true},
  };
  for (const BitsCase& c : cases) {
    EXPECT_EQ(BitsAllow(c.mode, c.owner, c.member, c.me, c.wanted), c.allowed) << c.what;
  }
}

TEST(PermissionBits, InAStickyFolderOnlyOwnersAndRootRemove) {
  struct stat plain {};
  plain.st_mode = S_IFDIR | 0777;
  plain.st_uid = Other;
  struct stat sticky = plain;
  sticky.st_mode |= S_ISVTX;
  EXPECT_TRUE(MayRemoveFrom(plain, Other, Me));     // anyone who may write the folder
  EXPECT_FALSE(MayRemoveFrom(sticky, Other, Me));   // another's name, another's folder
  EXPECT_TRUE(MayRemoveFrom(sticky, Me, Me));       // the name's owner
  EXPECT_TRUE(MayRemoveFrom(sticky, Other, Other)); // the folder's owner
  EXPECT_TRUE(MayRemoveFrom(sticky, Other, 0));     // root
}

}  // namespace
}  // namespace mvz::system
