// The rebuild's lock file MVZ.LCK against what others of the folder can put
// at its name: a hard link to someone's file, an empty file or a FIFO of a
// user outside the group. None of it changes any file's mode, owner or bytes,
// and none of it stops a test: the result is recorded, the ranking is left
// to the next test with the closing screen's notice, and the run ends with
// status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "sharing_scene.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

// Someone outside the folder's group.
const Account Outsider{"nobody", 65534, 65534};

constexpr std::string_view RankingLeftNotice = "The ranking is busy: the next test will bring it up to date.";

// A file of a member's own, in a folder of theirs everyone may pass through:
// the sort of file another member may hard-link (the kernel lets anyone who
// may read and write a file give it another name).
struct Bystander {
  std::filesystem::path path;
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string bytes;
};

inline const std::string PlanBytes = "the plan, as its owner wrote it\n";

Bystander MakeBystander(const Scene& s, uid_t owner, gid_t group, mode_t mode) {
  const auto folder = s.folder.Outside("proj");
  std::filesystem::create_directories(folder);
  EXPECT_EQ(chmod(folder.c_str(), 0755), 0);
  Bystander file{folder / ("plan-" + std::to_string(owner) + ".txt"), owner, group, mode, PlanBytes};
  std::ofstream(file.path, std::ios::binary) << file.bytes;
  EXPECT_EQ(chown(file.path.c_str(), owner, group), 0);
  EXPECT_EQ(chmod(file.path.c_str(), mode), 0);
  return file;
}

void BystanderUntouched(const Bystander& file) {
  struct stat now {};
  ASSERT_EQ(lstat(file.path.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, file.mode) << "mode of " << file.path;
  EXPECT_EQ(now.st_uid, file.owner);
  EXPECT_EQ(now.st_gid, file.group);
  EXPECT_EQ(ReadPath(file.path), file.bytes);
}

// What stands at MVZ.LCK before the run.
enum class AtTheLockName {
  HardLinkToCandidatesFile,  // by the second member, to a 0664 group file of the candidate's
  HardLinkToRootsFile,       // by the second member, to a 0664 group file of root's; root takes the test
  OutsidersEmptyFile,        // made by a user outside the group (the folder is sticky)
  OutsidersFifo,
};

struct LockFileCase {
  const char* what;
  SharedKind kind;
  mode_t folderMode;              // the shared folder's mode, 0 to leave it
  AtTheLockName planted;
  mode_t registerSwappedFor = 0;  // the register replaced by a copy of this mode first, if not 0
};

void RunLockFileCase(const LockFileCase& c, const ThrowawayUsers& users) {
  SharedFolder folder(c.kind, users.First());
  const Scene scene{users, folder};
  if (c.folderMode != 0) {
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
  }
  if (c.registerSwappedFor != 0) {
    // A copy under the old name, as an editor saves it: the candidate's.
    const std::string copy = (folder / "MVZ.DAD.copy").string();
    const std::string name = (folder / "MVZ.DAD").string();
    const mode_t mode = c.registerSwappedFor;
    ASSERT_TRUE(ActAs(users.First(), [&] {
      std::ofstream(copy, std::ios::binary) << Start;
      return chmod(copy.c_str(), mode) == 0 && rename(copy.c_str(), name.c_str()) == 0;
    }));
  }
  const std::string lock = (folder / "MVZ.LCK").string();
  std::optional<Bystander> bystander;
  bool rootTakesTheTest = false;
  switch (c.planted) {
    case AtTheLockName::HardLinkToCandidatesFile:
    case AtTheLockName::HardLinkToRootsFile: {
      rootTakesTheTest = c.planted == AtTheLockName::HardLinkToRootsFile;
      bystander = MakeBystander(scene, rootTakesTheTest ? 0 : users.First().uid, users.Group(), 0664);
      const std::string target = bystander->path.string();
      ASSERT_TRUE(ActAs(users.Second(), [&] { return link(target.c_str(), lock.c_str()) == 0; }))
          << "the second member could not link " << target;
      break;
    }
    case AtTheLockName::OutsidersEmptyFile:
      ASSERT_TRUE(ActAs(Outsider, [&] {
        const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd >= 0 && close(fd) == 0;
      }));
      break;
    case AtTheLockName::OutsidersFifo:
      ASSERT_TRUE(ActAs(Outsider, [&] { return mkfifo(lock.c_str(), 0644) == 0; }));
      break;
  }
  struct stat plantedBefore {};
  ASSERT_EQ(lstat(lock.c_str(), &plantedBefore), 0);

  const Finished end = RunWithPipes(folder.Path(), AsTyped(RoadOf(Answers{})), {},
                                    rootTakesTheTest ? std::function<void()>{} : StartAs(users.First()));
  EXPECT_EQ(end.exitStatus, 0) << end.errors;
  EXPECT_NE(end.output.find(RankingLeftNotice), std::string::npos) << "the closing screen's notice";
  EXPECT_EQ(folder.Read("MVZ.DAD"), Start + Candidate + Marker) << "the result is recorded";
  EXPECT_EQ(folder.Read("MVZ.SAI"), StartRanking) << "the ranking is left to the next test";
  if (bystander) BystanderUntouched(*bystander);
  struct stat plantedAfter {};
  ASSERT_EQ(lstat(lock.c_str(), &plantedAfter), 0) << "what was planted is left for its owner to remove";
  EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino);
  EXPECT_EQ(plantedAfter.st_mode, plantedBefore.st_mode);
  EXPECT_EQ(plantedAfter.st_uid, plantedBefore.st_uid);
  EXPECT_EQ(plantedAfter.st_size, plantedBefore.st_size);
}

TEST(LockFile, WhatOthersPlantAtItsNameChangesNoFileAndStopsNoTest) {
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const std::vector<LockFileCase> cases = {
      {"group folder: hard link to the candidate's 0664 file", SharedKind::GroupFolder, 0,
       AtTheLockName::HardLinkToCandidatesFile},
      {"group folder: hard link to the candidate's 0664 file, register a 0666 copy", SharedKind::GroupFolder, 0,
       AtTheLockName::HardLinkToCandidatesFile, 0666},
      {"group folder: hard link to root's 0664 file, root's test", SharedKind::GroupFolder, 0,
       AtTheLockName::HardLinkToRootsFile},
      {"group folder: hard link to root's 0664 file, root's test, register a 0666 copy", SharedKind::GroupFolder, 0,
       AtTheLockName::HardLinkToRootsFile, 0666},
      {"sticky folder: hard link to the candidate's 0664 file", SharedKind::StickyFolder, 0,
       AtTheLockName::HardLinkToCandidatesFile},
      {"sticky folder: hard link to root's 0664 file, root's test", SharedKind::StickyFolder, 0,
       AtTheLockName::HardLinkToRootsFile},
      {"1777 folder: an outsider's empty file", SharedKind::StickyFolder, 01777, AtTheLockName::OutsidersEmptyFile},
      {"1777 folder: an outsider's FIFO", SharedKind::StickyFolder, 01777, AtTheLockName::OutsidersFifo},
      {"3777 folder: an outsider's empty file", SharedKind::StickyFolder, 03777, AtTheLockName::OutsidersEmptyFile},
      {"3777 folder: an outsider's FIFO", SharedKind::StickyFolder, 03777, AtTheLockName::OutsidersFifo},
  };
  for (const LockFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunLockFileCase(c, users);
  }
}

}  // namespace
}  // namespace mvz::testing
