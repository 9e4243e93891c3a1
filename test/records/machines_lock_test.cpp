// The lock between machines, in a folder of this machine (it is made the
// same way everywhere, by linking): one run at a time holds it, a lock that
// went stale is taken over, nothing of another's is removed, nothing planted
// under its name makes a run wait for ever, and no file of its own is left.
#include "records/machines_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_directory.hpp"
#include "mvz/system/held_lock_file.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;

const std::string LockName(MachinesLockName);

// Every name in the folder but the data files.
std::vector<std::string> OtherNamesIn(const DataDirectory& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != "MVZ.DAD" && name != "MVZ.SAI") names.push_back(name);
  }
  return names;
}

void AgeBy(const DataDirectory& directory, const std::string& name, int seconds) {
  struct stat status {};
  ASSERT_EQ(fstatat(directory.Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW), 0);
  const timespec times[2] = {{status.st_mtime - seconds, 0}, {status.st_mtime - seconds, 0}};
  ASSERT_EQ(utimensat(directory.Fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(MachinesLock, OneRunAtATimeAndNothingLeftBehind) {
  DataDirectory directory;
  int pauses = 0;
  const BusyWait counting = [&pauses](int) { ++pauses; };
  {
    const MachinesLock first(directory.Fd(), counting, 0);
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(OtherNamesIn(directory), std::vector<std::string>{LockName});
    {
      const MachinesLock second(directory.Fd(), counting, 50);
      EXPECT_FALSE(second.Held());
      EXPECT_GT(pauses, 0) << "the second run never paused for the first";
    }
    // The second run's end took nothing of the first's away.
    EXPECT_TRUE(directory.Exists(LockName));
  }
  EXPECT_TRUE(OtherNamesIn(directory).empty());
  const MachinesLock again(directory.Fd(), counting, 0);
  EXPECT_TRUE(again.Held());
}

TEST(MachinesLock, AStaleLockIsTakenOverAndAFreshOneIsNot) {
  DataDirectory directory;
  directory.Write(LockName, "another machine's run\n");
  AgeBy(directory, LockName, StaleLockSeconds - 30);
  {
    const MachinesLock fresh(directory.Fd(), {}, 20);
    EXPECT_FALSE(fresh.Held());
  }
  EXPECT_EQ(directory.Read(LockName), "another machine's run\n");
  AgeBy(directory, LockName, 60);  // now past the stale age
  {
    const MachinesLock taken(directory.Fd(), {}, 20);
    EXPECT_TRUE(taken.Held());
    EXPECT_NE(directory.Read(LockName), "another machine's run\n");
  }
  EXPECT_TRUE(OtherNamesIn(directory).empty());
}

// Taken over by another run meanwhile (it found ours stale): our end leaves
// their lock where it is.
TEST(MachinesLock, ALockThatIsNoLongerOursIsLeftToItsHolder) {
  DataDirectory directory;
  {
    const MachinesLock ours(directory.Fd(), {}, 0);
    ASSERT_TRUE(ours.Held());
    directory.Remove(LockName);
    directory.Write(LockName, "the run that took it over\n");
  }
  EXPECT_EQ(directory.Read(LockName), "the run that took it over\n");
}

// A FIFO, a link or a folder under the lock's name is someone's lock like
// any other: waited for within the patience, never opened to wait on it.
TEST(MachinesLock, WhatIsPlantedUnderItsNameNeverHoldsARunForEver) {
  for (const char* kind : {"fifo", "link", "folder"}) {
    SCOPED_TRACE(kind);
    DataDirectory directory;
    const std::string path = (directory.Path() / LockName).string();
    const std::string what(kind);
    const int made = what == "fifo"   ? mkfifo(path.c_str(), 0666)
                     : what == "link" ? symlink("/dev/zero", path.c_str())
                                      : mkdir(path.c_str(), 0755);
    ASSERT_EQ(made, 0);
    const MachinesLock lock(directory.Fd(), {}, 30);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(OtherNamesIn(directory), std::vector<std::string>{LockName});
  }
}

TEST(MachinesLock, LinksCanBeMadeInAFolderOfThisMachine) {
  DataDirectory directory;
  EXPECT_EQ(LinksFailIn(directory.Fd()), 0);
  EXPECT_TRUE(OtherNamesIn(directory).empty());
}

// What a signal's last act removes: the lock this run holds, and nothing
// once the lock has gone.
TEST(HeldLockFile, ASignalTakesTheHeldLockWithIt) {
  DataDirectory directory;
  {
    const MachinesLock lock(directory.Fd(), {}, 0);
    ASSERT_TRUE(lock.Held());
    system::RemoveHeldLockFileAtSignal();
    EXPECT_FALSE(directory.Exists(LockName));
    directory.Write(LockName, "a later run's\n");
  }
  system::RemoveHeldLockFileAtSignal();
  EXPECT_EQ(directory.Read(LockName), "a later run's\n");
}

}  // namespace
}  // namespace mvz::records
