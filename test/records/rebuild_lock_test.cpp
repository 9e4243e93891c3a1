// The rebuild's lock: appends never wait for it, rebuilds take turns under
// it, a lock that another holds costs no result, and its lock file lets in
// nobody who may not write the register.
#include "records/rebuild_lock.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "data_directory.hpp"
#include "flow/program.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "post_test_chain.hpp"
#include "records_testing.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;
using testing::RebuildLockIsFree;

struct stat RegisterStatusIn(const DataDirectory& directory) {
  struct stat status {};
  EXPECT_EQ(stat((directory.Path() / "MVZ.DAD").c_str(), &status), 0);
  return status;
}

TEST(RebuildLock, IsHeldUntilItsObjectEnds) {
  DataDirectory directory;
  {
    const RebuildLock lock(directory.Fd(), RegisterStatusIn(directory));
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(RebuildLockIsFree(directory.Path()));
  }
  EXPECT_TRUE(RebuildLockIsFree(directory.Path()));
}

// Nobody else is kept from rebuilding while a candidate is still typing.
TEST(RebuildLock, IsNeverHeldWhileWaitingForTheKeyboard) {
  DataDirectory directory;
  RunState state;
  Ranking ranking = flow::StartUp(state, directory.Fd());
  std::vector<bool> freeAtWait;
  terminal::ScriptKeyInput keys("ANA\nfim\n", [&] { freeAtWait.push_back(RebuildLockIsFree(directory.Path())); });
  testing::StringOutput screen;
  terminal::Console console(keys, screen);

  flow::RegisterCandidate(state, directory.Fd(), console);
  EXPECT_EQ(flow::AppendEndMarker(records::EndMarkerLineOf(-1), ranking, console).tested, flow::TestOutcome::Ranked);
  EXPECT_EQ(freeAtWait, (std::vector<bool>{true, true}));
  EXPECT_TRUE(RebuildLockIsFree(directory.Path())) << "the rebuild let the lock go";
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 0\r\n 2 -1\r\n");
}

// With the lock held elsewhere, both lines are recorded without a wait; the
// rebuild waits for it, and leaves the ranking to the next test once its
// patience is spent, or rebuilds as soon as the lock is let go.
TEST(RebuildLock, HeldLockCostsNoResult) {
  const std::string candidate = "0 ANA 0/0/0/0\r\n";
  const std::string marker = "-1       \r\n";
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo ? "let go during the wait" : "held all along");
    DataDirectory directory;
    Ranking ranking(directory.Fd());
    int other = testing::HoldRebuildLock(directory.Path());
    ASSERT_GE(other, 0);

    AppendCandidate(directory.Fd(), candidate);
    EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(testing::StartingRegister) + candidate);

    int waitedMs = 0;
    std::vector<std::string> registerAtPause;
    const auto outcome = AppendEndMarkerAndRebuildRanking(
        ranking, marker, [&](int pauseMs) {
          registerAtPause.push_back(directory.Read("MVZ.DAD"));
          waitedMs += pauseMs;
          if (letGo && registerAtPause.size() == 3) {
            close(other);
            other = -1;
          }
        });
    ASSERT_FALSE(registerAtPause.empty()) << "the rebuild did not wait for the lock";
    EXPECT_EQ(registerAtPause.front(), std::string(testing::StartingRegister) + candidate + marker)
        << "the end marker is recorded before the lock is waited for";
    EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(testing::StartingRegister) + candidate + marker);
    if (letGo) {
      EXPECT_EQ(outcome, RebuildOutcome::Rebuilt);
      EXPECT_EQ(registerAtPause.size(), 3U);
      EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 0\r\n 2 -1\r\n");
    } else {
      EXPECT_EQ(outcome, RebuildOutcome::LeftForTheNextTest);
      EXPECT_GE(waitedMs, LockPatienceMs);
      EXPECT_LT(waitedMs, LockPatienceMs + LongestLockPauseMs);
      EXPECT_EQ(directory.Read("MVZ.SAI"), testing::StartingRanking);
    }
    if (other >= 0) close(other);
  }
}

// The lock file's bits give read and write to the classes that may write the
// register, and nothing to the others; its group is the register's.
TEST(RebuildLock, LockFileLetsInOnlyThoseWhoMayWriteTheRegister) {
  const struct {
    mode_t registerMode;
    mode_t lockMode;
  } cases[] = {
      {0664, 0660}, {0644, 0600}, {0666, 0666}, {0660, 0660}, {0600, 0600}, {0646, 0606}, {0620, 0660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registerMode);
    EXPECT_EQ(LockFileModeFor(c.registerMode), c.lockMode);
    DataDirectory directory;
    ASSERT_EQ(chmod((directory.Path() / "MVZ.DAD").c_str(), c.registerMode), 0);
    const struct stat registerStatus = RegisterStatusIn(directory);
    { const RebuildLock lock(directory.Fd(), registerStatus); }
    struct stat made {};
    ASSERT_EQ(lstat((directory.Path() / "MVZ.LCK").c_str(), &made), 0);
    EXPECT_TRUE(S_ISREG(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, c.lockMode);
    EXPECT_EQ(made.st_gid, registerStatus.st_gid);
  }
}

// A lock file found in the folder is used or left as it is, never changed:
// its mode, owner and bytes stay, whatever the register's bits call for now,
// and one with a second name (someone's file) or of another kind is not
// used at all.
TEST(RebuildLock, ALockFileFoundThereIsNeverChanged) {
  const struct {
    const char* what;
    mode_t lockMode;
    bool secondName;
    bool fifo;
    LockState state;
  } cases[] = {
      {"the candidate's own, owner only, register 0664", 0600, false, false, LockState::Held},
      {"the candidate's own, a second name", 0660, true, false, LockState::Untrusted},
      {"a FIFO", 0600, false, true, LockState::Untrusted},
      {"open to anyone, register 0664", 0666, false, false, LockState::Untrusted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory directory;
    ASSERT_EQ(chmod((directory.Path() / "MVZ.DAD").c_str(), 0664), 0);
    const auto lock = directory.Path() / "MVZ.LCK";
    const auto other = directory.Path() / "plan.txt";
    if (c.fifo) {
      ASSERT_EQ(mkfifo(lock.c_str(), c.lockMode), 0);
    } else {
      directory.Write(c.secondName ? "plan.txt" : "MVZ.LCK", "bytes of its own\n");
      if (c.secondName) {
        ASSERT_EQ(link(other.c_str(), lock.c_str()), 0);
      }
    }
    ASSERT_EQ(chmod(lock.c_str(), c.lockMode), 0);
    struct stat before {};
    ASSERT_EQ(lstat(lock.c_str(), &before), 0);
    {
      const RebuildLock taken(directory.Fd(), RegisterStatusIn(directory), [](int) {}, 10);
      EXPECT_EQ(taken.State(), c.state);
    }
    struct stat after {};
    ASSERT_EQ(lstat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (!c.fifo) {
      EXPECT_EQ(directory.Read(c.secondName ? "plan.txt" : "MVZ.LCK"), "bytes of its own\n");
    }
  }
}

// What makes a lock file found in the folder unfit: bits that let in a
// class that may not write the register. Its owner is not asked after (the
// user database is not the kernel: a member who left the group, a folder
// shared through an access control list), and the group bits of a file with
// such a list are its mask, not its group's.
TEST(RebuildLock, LockFileFlaws) {
  struct stat register_ {};
  register_.st_uid = 0;
  register_.st_gid = 0;
  register_.st_mode = S_IFREG | 0664;
  constexpr uid_t Stranger = 4'000'000'000U;  // nobody in the user database
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t registerMode;
    bool acl;
    bool fit;
  } cases[] = {
      {"root's, for the group", 0, 0, 0660, 0664, false, true},
      {"root's, owner only", 0, 0, 0600, 0664, false, true},
      {"open to anyone, register not world-writable", 0, 0, 0666, 0664, false, false},
      {"readable by anyone", 0, 0, 0664, 0664, false, false},
      {"open to anyone, register world-writable", 0, 0, 0666, 0666, false, true},
      {"another group than the register's", 0, 4'000'000'000U, 0660, 0664, false, false},
      {"for the group, register not group-writable", 0, 0, 0660, 0644, false, false},
      {"another group, with an access control list", 0, 4'000'000'000U, 0660, 0660, true, true},
      {"open to anyone, with an access control list", 0, 4'000'000'000U, 0606, 0660, true, false},
      {"a stranger's, owner only", Stranger, 0, 0600, 0664, false, true},
      {"a stranger's, for the group", Stranger, 0, 0660, 0664, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat lock {};
    lock.st_uid = c.owner;
    lock.st_gid = c.group;
    lock.st_mode = S_IFREG | c.mode;
    register_.st_mode = S_IFREG | c.registerMode;
    EXPECT_EQ(LockFileFlaw(lock, register_, c.acl).empty(), c.fit) << LockFileFlaw(lock, register_, c.acl);
  }
}

// Someone who may only read the register holds every lock they can take on
// it, old and new kinds: nothing waits, nothing is lost.
TEST(RebuildLock, ReadersOfTheRegisterHoldNothingUp) {
  DataDirectory directory;
  const int reader = open((directory.Path() / "MVZ.DAD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock readLock {};
  readLock.l_type = F_RDLCK;
  readLock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &readLock), 0);
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  const testing::ChainOutcome outcome = testing::RunPostTestChain(directory.Fd(), {40, 21, 5, 14}, "UM");
  EXPECT_EQ(outcome.rankPosition, 1);
  EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(testing::StartingRegister) + "80 UM 40/21/5/14\r\n-1       \r\n");
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 80\r\n 2 -1\r\n");
  close(reader);
}

// Several candidates finishing at the same time in one folder: every line
// lands whole, and the last rebuild ranks everyone.
TEST(RebuildLock, ConcurrentRunsLoseNothing) {
  DataDirectory directory;
  constexpr int Processes = 4;
  constexpr int RunsEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    children.push_back(testing::StartChild([&, p] {
      for (int r = 0; r < RunsEach; ++r) {
        const auto logic = static_cast<std::int16_t>(2 * p);
        const auto reasoning = static_cast<std::int16_t>(3 * r);
        testing::RunPostTestChain(directory.Fd(), {logic, reasoning, 1, 2},
                                  "P" + std::to_string(p) + "R" + std::to_string(r));
      }
    }));
  }
  for (const pid_t child : children) EXPECT_EQ(testing::ExitStatusOf(child), 0);

  const auto lines = testing::LinesOf(directory.Read("MVZ.DAD"));
  ASSERT_EQ(lines.size(), 1U + 2 * Processes * RunsEach);
  std::multiset<std::string> candidates;
  std::size_t markers = 0;
  for (const auto& line : lines) {
    if (line == "-1       ") {
      ++markers;
    } else {
      candidates.insert(line);
    }
  }
  std::multiset<std::string> expected;
  std::vector<int> totals;
  for (int p = 0; p < Processes; ++p) {
    for (int r = 0; r < RunsEach; ++r) {
      const int total = 2 * p + 3 * r + 3;
      totals.push_back(total);
      expected.insert(std::to_string(total) + " P" + std::to_string(p) + "R" + std::to_string(r) + " " +
                      std::to_string(2 * p) + "/" + std::to_string(3 * r) + "/1/2");
    }
  }
  EXPECT_EQ(candidates, expected);
  EXPECT_EQ(markers, 1U + Processes * RunsEach);
  EXPECT_EQ(lines.back(), "-1       ");

  // Every total, highest first, then a -1 for each end marker but the newest.
  std::sort(totals.begin(), totals.end(), std::greater<>());
  for (int i = 0; i < Processes * RunsEach; ++i) totals.push_back(-1);
  std::string ranking;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%2zu %d\r\n", i + 1, totals[i]);
    ranking += line;
  }
  EXPECT_EQ(directory.Read("MVZ.SAI"), ranking);
}

}  // namespace
}  // namespace mvz::records
