#include "records/register_lock.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "data_directory.hpp"
#include "post_test_chain.hpp"
#include "flow/program.hpp"
#include "records/register_file.hpp"
#include "records_testing.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;
using testing::RegisterLockIsFree;

TEST(RegisterLock, IsHeldUntilItsObjectEnds) {
  DataDirectory directory;
  {
    const RegisterLock lock(directory.Fd());
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(RegisterLockIsFree(directory.Path()));
  }
  EXPECT_TRUE(RegisterLockIsFree(directory.Path()));
}

// Nobody else can append while a candidate is still typing.
TEST(RegisterLock, IsNeverHeldWhileWaitingForTheKeyboard) {
  DataDirectory directory;
  RunState state;
  state.dataDirectory = directory.Fd();
  std::vector<bool> freeAtWait;
  terminal::ScriptKeyInput keys("ANA\nfim\n", [&] { freeAtWait.push_back(RegisterLockIsFree(directory.Path())); });
  testing::StringOutput screen;
  terminal::Console console(keys, screen);

  flow::RegisterCandidate(state, console);
  state.totalScore = -1;
  flow::AppendEndMarker(state, console);
  EXPECT_EQ(freeAtWait, (std::vector<bool>{true, true}));
  EXPECT_TRUE(RegisterLockIsFree(directory.Path())) << "the rebuild let the lock go";
}

// A lock held elsewhere is waited for, and the append follows its release.
TEST(RegisterLock, HeldLockIsWaitedFor) {
  DataDirectory directory;
  const int other = testing::HoldRegisterLock(directory.Path());
  ASSERT_GE(other, 0);
  int tries[2];
  ASSERT_EQ(pipe(tries), 0);

  const pid_t child = testing::StartChild([&] {
    close(other);  // the inherited descriptor shares the parent's lock
    close(tries[0]);
    // Each pause between two tries of the lock is reported to the parent.
    AppendCandidate(directory.Fd(), "0 ANA 0/0/0/0\r\n", [&](int pauseMs) {
      (void)!write(tries[1], "t", 1);
      poll(nullptr, 0, pauseMs);
    });
  });
  close(tries[1]);
  pollfd reported{tries[0], POLLIN, 0};
  EXPECT_EQ(poll(&reported, 1, 10000), 1) << "the child never waited for the lock";
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the append did not wait for the lock";
  EXPECT_EQ(directory.Read("MVZ.DAD"), testing::StartingRegister);

  close(other);
  EXPECT_EQ(testing::ExitStatusWithin(child, 10), 0);
  close(tries[0]);
  EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(testing::StartingRegister) + "0 ANA 0/0/0/0\r\n");
}

// A reader of the register cannot hold the lock: it needs the register open
// for writing, so a candidate is never kept waiting by someone who may only
// read it.
TEST(RegisterLock, ReaderCannotHoldIt) {
  DataDirectory directory;
  const int reader = open((directory.Path() / "MVZ.DAD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock lock = testing::WholeRegisterLock();
  EXPECT_NE(fcntl(reader, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(flock(reader, LOCK_EX), 0);  // the old kind of lock, which the program no longer heeds
  const RegisterLock mine(directory.Fd());
  EXPECT_TRUE(mine.Held());
  close(reader);
}

// Several candidates finishing at the same time in one folder: every line
// lands whole, and the last rebuild ranks everyone.
TEST(RegisterLock, ConcurrentRunsLoseNothing) {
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
