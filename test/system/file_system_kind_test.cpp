#include "mvz/system/file_system_kind.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace mvz::system {
namespace {

struct KindCase {
  unsigned long type;
  const char* name;
  Sharing sharing;
};

// The magic numbers as the kernel's headers give them (linux/magic.h, and
// the CIFS, SMB2 and Ceph clients' own).
TEST(FileSystemKind, SharesOfOtherMachinesAreTold) {
  const KindCase cases[] = {
      {0x6969, "NFS", Sharing::BetweenMachines},             // NFS_SUPER_MAGIC, v3 and v4
      {0xFF534D42, "SMB/CIFS", Sharing::BetweenMachines},    // CIFS_SUPER_MAGIC
      {0xFE534D42, "SMB2", Sharing::BetweenMachines},        // SMB2_SUPER_MAGIC
      {0x517B, "SMB", Sharing::BetweenMachines},             // SMB_SUPER_MAGIC (smbfs)
      {0x65735546, "FUSE", Sharing::BetweenMachines},        // sshfs, GlusterFS, virtiofs
      {0x5346414F, "AFS", Sharing::BetweenMachines},         // AFS_SUPER_MAGIC (OpenAFS)
      {0x6B414653, "AFS", Sharing::BetweenMachines},         // AFS_FS_MAGIC (kAFS)
      {0x01021997, "9p", Sharing::BetweenMachines},          // V9FS_MAGIC
      {0x00C36400, "Ceph", Sharing::BetweenMachines},        // CEPH_SUPER_MAGIC
      {0x786F4256, "vboxsf", Sharing::BetweenMachines},      // VirtualBox shared folders
      {0x564C, "NCP", Sharing::BetweenMachines},             // NCP_SUPER_MAGIC
      {0x73757245, "Coda", Sharing::Unusable},               // CODA_SUPER_MAGIC
      {0x20030528, "OrangeFS", Sharing::Unusable},           // ORANGEFS_DEVREQ_MAGIC
      {0xEF53, "local", Sharing::ThisMachine},               // ext2/3/4
      {0x58465342, "local", Sharing::ThisMachine},           // XFS
      {0x9123683E, "local", Sharing::ThisMachine},           // Btrfs
      {0x01021994, "local", Sharing::ThisMachine},           // tmpfs
      {0x794C7630, "local", Sharing::ThisMachine},           // overlayfs
      {0x2FC12FC1, "local", Sharing::ThisMachine},           // ZFS
      {0x4D44, "local", Sharing::ThisMachine},               // FAT
      {0x5346544E, "local", Sharing::ThisMachine},           // NTFS (ntfs3)
      {0, "local", Sharing::ThisMachine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const FileSystemKind kind = FileSystemKindOf(static_cast<long>(c.type));
    EXPECT_EQ(std::string(kind.name), c.name);
    EXPECT_EQ(kind.sharing, c.sharing);
  }
}

// statfs's f_type is a signed word: CIFS's magic may come sign-extended.
TEST(FileSystemKind, MagicNumbersWithTheTopBitSetAreKnownSignExtended) {
  const long cifs = static_cast<long>(static_cast<int>(0xFF534D42U));
  const long smb2 = static_cast<long>(static_cast<int>(0xFE534D42U));
  EXPECT_EQ(std::string(FileSystemKindOf(cifs).name), "SMB/CIFS");
  EXPECT_EQ(FileSystemKindOf(smb2).sharing, Sharing::BetweenMachines);
}

// A folder of this machine (the tests' own temporary space, tmpfs in
// /dev/shm when there is one) is this machine's, through a descriptor and
// as the current folder alike.
TEST(FileSystemKind, AFolderOfThisMachineIsThisMachines) {
  const char* place = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const int folder = open(place, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const FileSystemKind kind = FileSystemKindOfFolder(folder);
  close(folder);
  if (kind.sharing != Sharing::ThisMachine) GTEST_SKIP() << place << " is itself on a share (" << kind.name << ")";
  EXPECT_EQ(std::string(kind.name), "local");
}

}  // namespace
}  // namespace mvz::system
