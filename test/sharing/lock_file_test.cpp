// The rebuild's lock file MVZ.LCK against what others of the folder can put
// at its name: a hard link to someone's file, an empty file or a FIFO of a
// user outside the group. None of it changes any file's mode, owner or bytes,
// and none of it stops a test: the result is recorded, the ranking is left
// to the next test with the closing screen's notice, and the run ends with
// status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "sharing_scene.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

// LeakSanitizer cannot work under ptrace: a sanitized program traced by
// strace leaves its leak check out, and keeps the rest of its options.
inline void LeaveLeakCheckOutUnderStrace() {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(given != nullptr ? given : "") + (given != nullptr && *given != '\0' ? ":" : "") +
                              "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}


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

// Runs `command` through the shell; true when it succeeded.
bool Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Who the standard-error line says may remove what was planted: in a sticky
// folder only its owner, the folder's owner (root here) and root.
std::string RemovableBy(const LockFileCase& c) {
  const bool outsiders = c.planted == AtTheLockName::OutsidersEmptyFile || c.planted == AtTheLockName::OutsidersFifo;
  return outsiders ? "only its owner (uid 65534), the folder's owner (uid 0) or root may remove it"
                   : "you may remove it yourself (rm MVZ.LCK)";
}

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
  EXPECT_TRUE(end.errors.starts_with("mvz: MVZ.LCK in ")) << end.errors;
  EXPECT_NE(end.errors.find("cannot serve as the ranking's lock file"), std::string::npos) << end.errors;
  EXPECT_NE(end.errors.find(RemovableBy(c)), std::string::npos) << end.errors;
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

// A lock file the kernel lets the candidates use is used, whatever the user
// database says of its owner: one a former member made (its owner no longer
// in the group, which only the database could tell), and one made in a
// folder shared through an access control list, where its group bits are
// the list's mask. Two tests, by the two members in turn: both ranked.
TEST(LockFile, OneTheKernelLetsTheCandidatesUseIsUsed) {
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const std::string twoTests = " 1 114\r\n 2 114\r\n 3 -1\r\n 4 -1\r\n";
  {
    SCOPED_TRACE("a former member's lock file");
    SharedFolder folder(SharedKind::GroupFolder, users.First());
    const std::string lock = (folder / "MVZ.LCK").string();
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    ASSERT_GE(fd, 0);
    // Made as the program makes it, by someone no longer in the group.
    ASSERT_EQ(fchown(fd, Outsider.uid, users.Group()), 0);
    ASSERT_EQ(fchmod(fd, 0660), 0);
    close(fd);
    for (const Account* who : {&users.First(), &users.Second()}) {
      const Finished end = RunWithPipes(folder.Path(), AsTyped(RoadOf(Answers{})), {}, StartAs(*who));
      EXPECT_EQ(end.exitStatus, 0) << end.errors;
      EXPECT_EQ(end.output.find(RankingLeftNotice), std::string::npos) << "ranked, not left";
      EXPECT_EQ(end.errors, "");
    }
    EXPECT_EQ(folder.Read("MVZ.SAI"), twoTests);
  }
  {
    SCOPED_TRACE("a folder shared through an access control list");
    if (!Shell("command -v setfacl")) GTEST_SKIP() << "needs setfacl (Debian's acl package)";
    SharedFolder folder(SharedKind::GroupFolder, users.First());
    // root's folder, 0770, open to the two members by name only; the data
    // files root's, of root's group, given to them the same way.
    const auto shared = folder.Path();
    ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0770), 0);
    const std::string names = "u:" + users.First().name + ":rwx,u:" + users.Second().name + ":rwx";
    const std::string defaults = "d:u:" + users.First().name + ":rw,d:u:" + users.Second().name + ":rw";
    if (!Shell("setfacl -m " + names + "," + defaults + " '" + shared.string() + "'")) {
      GTEST_SKIP() << "this file system keeps no access control lists";
    }
    for (const char* name : {"MVZ.DAD", "MVZ.SAI"}) {
      const std::string path = (shared / name).string();
      ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
      ASSERT_EQ(chmod(path.c_str(), 0660), 0);
      ASSERT_TRUE(Shell("setfacl -m u:" + users.First().name + ":rw,u:" + users.Second().name + ":rw '" + path + "'"));
    }
    for (const Account* who : {&users.First(), &users.Second()}) {
      const Finished end = RunWithPipes(folder.Path(), AsTyped(RoadOf(Answers{})), {}, StartAs(*who));
      EXPECT_EQ(end.exitStatus, 0) << end.errors;
      EXPECT_EQ(end.output.find(RankingLeftNotice), std::string::npos) << "ranked, not left";
      EXPECT_EQ(end.errors, "");
    }
    EXPECT_EQ(folder.Read("MVZ.SAI"), twoTests);
  }
}

// For RunWithPipes: the program started under strace, which makes the calls
// on MVZ.LCK in `folder` fail as `inject` says (strace's -e inject): those
// that name it, and those on a descriptor of it. The lock is fcntl on 64-bit
// systems and fcntl64 on 32-bit ones, hence the pattern.
std::function<void()> UnderStrace(const std::string& inject, const std::filesystem::path& folder) {
  return [inject, folder] {
    const std::string program = ProgramPath();
    const std::string lock = (folder / "MVZ.LCK").string();
    LeaveLeakCheckOutUnderStrace();
    execl("/usr/bin/strace", "strace", "-f", "-o", "/dev/null", "-P", "MVZ.LCK", "-P", lock.c_str(), "-e",
          inject.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  };
}

constexpr std::string_view Recorded = "the result is recorded in MVZ.DAD";
constexpr std::string_view TakeItAgain = "take the test again";

// A failure at the lock file that is neither a lock held nor a lock file
// that cannot be trusted is said as itself, with its run-time error, after
// the result is recorded; never as "busy". Each call on the lock file fails
// in turn: the lookup at start-up, the lookup at the rebuild, the making of
// the lock file; with a lock file already there, the lock itself and the
// look that makes sure the name is still that file. A file system that
// keeps no locks leaves the lock file unfit: the ranking is left, with the
// notice and the standard-error line that says why.
TEST(LockFile, AFailureAtItIsSaidAsItselfNotAsBusy) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
  const struct {
    const char* what;
    bool lockFileThere;
    std::string inject;
    int status;
    std::string reason;
    bool recorded;  // false: said before the first section
  } cases[] = {
      {"EIO at the lookup at start-up", false, "inject=openat:error=EIO:when=1", 100, "Input/output error", false},
      {"EIO at the lookup at the rebuild", false, "inject=openat:error=EIO:when=2", 101, "Input/output error", true},
      {"EMFILE at the lookup at the rebuild", false, "inject=openat:error=EMFILE:when=2", 4, "Too many open files",
       true},
      // No block or no inode left: the kernel says ENOSPC for either.
      {"ENOSPC at the making", false, "inject=openat:error=ENOSPC:when=3", 101, "No space left on device", true},
      {"EIO at the making", false, "inject=openat:error=EIO:when=3", 101, "Input/output error", true},
      {"EMFILE at the making", false, "inject=openat:error=EMFILE:when=3", 4, "Too many open files", true},
      {"EIO at the lock", true, "inject=/^fcntl(64)?$:error=EIO", 101, "Input/output error", true},
      {"EIO at the look after the lock", true, "inject=openat:error=EIO:when=3", 101, "Input/output error", true},
      {"no locks kept (ENOLCK)", true, "inject=/^fcntl(64)?$:error=ENOLCK", 0,
       "cannot serve as the ranking's lock file", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory directory;
    if (c.lockFileThere) {
      directory.Write("MVZ.LCK", "");
      ASSERT_EQ(chmod((directory.Path() / "MVZ.LCK").c_str(), 0600), 0);  // as the program makes it
    }
    const Finished end =
        RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})), {}, UnderStrace(c.inject, directory.Path()));
    EXPECT_EQ(end.exitStatus, c.status) << end.errors;
    EXPECT_NE(end.errors.find("mvz: MVZ.LCK in"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find(c.reason), std::string::npos) << end.errors;
    EXPECT_EQ(end.output.find(RankingLeftNotice) != std::string::npos, c.status == 0) << "busy only when left";
    EXPECT_EQ(end.errors.find(TakeItAgain), std::string::npos) << end.errors;
    if (c.recorded) {
      EXPECT_NE(end.errors.find(c.status == 0 ? "the result is recorded" : Recorded), std::string::npos)
          << end.errors;
      EXPECT_EQ(directory.Read("MVZ.DAD"), Start + Candidate + Marker);
    } else {
      EXPECT_EQ(end.output.find("LOGICA"), std::string::npos) << "refused before the first section";
      EXPECT_EQ(directory.Read("MVZ.DAD"), Start);
    }
    EXPECT_EQ(directory.Read("MVZ.SAI"), StartRanking);
  }
}

// Under any limit of open files, a run either ends with run-time error 4
// before the first section or records and ranks the test: never error 4
// once the four sections are done. Also where the register ends in a DOS
// end mark, whose cut takes the rebuild's lock at each append.
TEST(DescriptorLimit, IsSaidBeforeTheFirstSectionOrTheRunGoesThrough) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  for (const std::string& start : {Start, Start + "\x1a"}) {
    SCOPED_TRACE(start.size() == Start.size() ? "a plain register" : "a register ending in a mark");
    bool refused = false;
    bool completed = false;
    for (rlim_t limit = 4; limit <= 24; ++limit) {
      SCOPED_TRACE("ulimit -n " + std::to_string(limit));
      DataDirectory directory;
      directory.Write("MVZ.DAD", start);
      const Finished end = RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})), {}, [limit] {
        const rlimit files{limit, limit};
        setrlimit(RLIMIT_NOFILE, &files);
      });
      if (end.exitStatus == 4) {
        refused = true;
        EXPECT_EQ(end.output.find("LOGICA"), std::string::npos) << "error 4 after the first section";
        EXPECT_EQ(directory.Read("MVZ.DAD"), start);
        EXPECT_EQ(directory.Read("MVZ.SAI"), StartRanking);
      } else {
        completed = true;
        EXPECT_EQ(end.exitStatus, 0) << end.errors;
        EXPECT_EQ(directory.Read("MVZ.DAD"), Start + Candidate + Marker);
        EXPECT_EQ(directory.Read("MVZ.SAI"), RankingAfter);
      }
    }
    EXPECT_TRUE(refused && completed) << "the limits tried cover both ends";
  }
}

// For RunWithPipes: the program under strace, failing its system calls as
// `inject` says, whatever file they are on.
std::function<void()> EveryCallUnderStrace(const std::string& inject) {
  return [inject] {
    const std::string program = ProgramPath();
    LeaveLeakCheckOutUnderStrace();
    execl("/usr/bin/strace", "strace", "-f", "-o", "/dev/null", "-e", inject.c_str(), program.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  };
}

// The disk full once the candidate's line is there: the end marker's room
// is refused, or the new ranking's write. The result is recorded, and the
// message says so.
TEST(AfterTheResultIsRecorded, AFullDiskSaysTheResultIsKept) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
  const struct {
    const char* what;
    std::string inject;
    std::string endRegister;
  } cases[] = {
      // The first setting aside of blocks is the candidate line's, the
      // second the end marker's.
      {"at the end marker", "inject=fallocate:error=ENOSPC:when=2+", Start + Candidate},
      // Only the new ranking is written at an offset.
      {"at the new ranking", "inject=pwrite64:error=ENOSPC", Start + Candidate + Marker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory directory;
    const Finished end =
        RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})), {}, EveryCallUnderStrace(c.inject));
    EXPECT_EQ(end.exitStatus, 101) << end.errors;
    EXPECT_NE(end.errors.find("No space left on device"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find(Recorded), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find(TakeItAgain), std::string::npos) << end.errors;
    EXPECT_EQ(directory.Read("MVZ.DAD"), c.endRegister);
    EXPECT_EQ(directory.Read("MVZ.SAI"), StartRanking);
    EXPECT_FALSE(directory.HoldsATemporaryRanking());
  }
}

// Once the candidate's line is in the register, every failure says that the
// result is recorded, names its real cause, and never asks for the test
// again (doing so would count the result twice). An immutable ranking and
// an append-only register are seen before the first section, and named as
// such; an append-only lock file cannot serve, and is named too.
TEST(AfterTheResultIsRecorded, FailuresSaySoAndNameTheirCause) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr needs root";
  {
    DataDirectory probe;
    if (!Shell("chattr +a '" + (probe.Path() / "MVZ.SAI").string() + "'")) {
      GTEST_SKIP() << "this file system has no append-only attribute (chattr)";
    }
    Shell("chattr -a '" + (probe.Path() / "MVZ.SAI").string() + "'");
  }
  const struct {
    const char* what;
    std::string attribute;
    int status;
    std::string cause;
    bool recorded;
    std::string file = "MVZ.SAI";
  } cases[] = {
      {"append-only ranking", "+a", 5, "append-only attribute", true},
      {"immutable ranking", "+i", 5, "immutable attribute", false},
      // Its lines are appended, but the candidate line's room is looked for
      // through a descriptor that may also write in place: refused at once.
      {"append-only register", "+a", 5, "append-only attribute", false, "MVZ.DAD"},
      // A lock file that cannot be opened for writing cannot serve: the
      // ranking is left, and the line says why.
      {"append-only lock file", "+a", 0, "append-only attribute", true, "MVZ.LCK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory directory;
    if (c.file == "MVZ.LCK") directory.Write("MVZ.LCK", "");
    const std::string file = (directory.Path() / c.file).string();
    ASSERT_TRUE(Shell("chattr " + c.attribute + " '" + file + "'"));
    const Finished end = RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})));
    Shell("chattr -a -i '" + file + "'");
    EXPECT_EQ(end.exitStatus, c.status) << end.errors;
    EXPECT_NE(end.errors.find(c.cause), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find(TakeItAgain), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find("you need read and write access"), std::string::npos) << end.errors;
    EXPECT_EQ(end.errors.find("chmod"), std::string::npos) << end.errors;
    if (c.recorded) {
      EXPECT_NE(end.errors.find("the result is recorded"), std::string::npos) << end.errors;
      EXPECT_EQ(directory.Read("MVZ.DAD"), Start + Candidate + Marker);
    } else {
      EXPECT_EQ(end.output.find("LOGICA"), std::string::npos) << "refused before the first section";
      EXPECT_EQ(directory.Read("MVZ.DAD"), Start);
    }
    EXPECT_EQ(end.output.find(RankingLeftNotice) != std::string::npos, c.status == 0);
    EXPECT_EQ(directory.Read("MVZ.SAI"), StartRanking);
  }
}

}  // namespace
}  // namespace mvz::testing
