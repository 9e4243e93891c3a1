#include "mvz/system/file_system_kind.hpp"

#include <fcntl.h>
#include <sys/statfs.h>

#include <array>

#include "mvz/system/system_calls.hpp"

namespace mvz::system {
namespace {

struct KnownKind {
  long type;  // the kernel's magic numbers (linux/magic.h and the file systems' own)
  FileSystemKind kind;
};

// Shares that other machines write: an NFS client appends at the end it
// last saw and keeps sizes for a while, an SMB client likewise, and a FUSE
// file system (sshfs, GlusterFS, virtiofs, ...) keeps POSIX and OFD locks
// to each mount. A link made on the server is seen by every client at once,
// so a lock file made by linking holds between them.
//
// Coda and OrangeFS let each client write its own copy and settle later, or
// have no links at all: no lock of ours can keep their writers apart.
constexpr std::array Known{
    KnownKind{0x6969, {"NFS", Sharing::BetweenMachines}},
    KnownKind{static_cast<long>(0xFF534D42), {"SMB/CIFS", Sharing::BetweenMachines}},
    KnownKind{static_cast<long>(0xFE534D42), {"SMB2", Sharing::BetweenMachines}},
    KnownKind{0x517B, {"SMB", Sharing::BetweenMachines}},
    KnownKind{0x65735546, {"FUSE", Sharing::BetweenMachines}},
    KnownKind{0x5346414F, {"AFS", Sharing::BetweenMachines}},
    KnownKind{0x6B414653, {"AFS", Sharing::BetweenMachines}},
    KnownKind{0x01021997, {"9p", Sharing::BetweenMachines}},
    KnownKind{0x00C36400, {"Ceph", Sharing::BetweenMachines}},
    KnownKind{0x786F4256, {"vboxsf", Sharing::BetweenMachines}},
    KnownKind{0x564C, {"NCP", Sharing::BetweenMachines}},
    KnownKind{0x73757245, {"Coda", Sharing::Unusable}},
    KnownKind{0x20030528, {"OrangeFS", Sharing::Unusable}},
};

}  // namespace

FileSystemKind FileSystemKindOf(long type) {
  // f_type is a signed word: a magic number with its top bit set may come
  // with the bits above 32 set too.
  const auto low = static_cast<unsigned long>(type) & 0xFFFFFFFFUL;
  for (const KnownKind& known : Known) {
    if ((static_cast<unsigned long>(known.type) & 0xFFFFFFFFUL) == low) return known.kind;
  }
  return {"local", Sharing::ThisMachine};
}

FileSystemKind FileSystemKindOfFolder(int folder) {
  struct statfs status {};
  const int result = folder == AT_FDCWD ? RetryOnInterrupt([&] { return statfs(".", &status); })
                                        : RetryOnInterrupt([&] { return fstatfs(folder, &status); });
  if (result != 0) return {"local", Sharing::ThisMachine};
  return FileSystemKindOf(static_cast<long>(status.f_type));
}

}  // namespace mvz::system
