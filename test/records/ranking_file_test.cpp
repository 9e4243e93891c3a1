#include "records/ranking_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "data_directory.hpp"
#include "records/data_files.hpp"
#include "records_testing.hpp"
#include "scripted_console.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;
using testing::RunErrorOf;
using testing::ScriptedConsole;

class RankingFileTest : public ::testing::Test {
 protected:
  RankingFileTest() { state.dataDirectory = directory.Fd(); }

  // The rank position of `total` against the ranking on disk, read as the
  // program does: through a handle opened beforehand.
  std::int64_t RankOf(std::int16_t total) {
    state.RankingFile = OpenDataFile(directory.Fd(), RankingFileName, O_RDONLY);
    return ComputeRankPosition(state.RankingFile.Get(), total);
  }

  std::int64_t CandidateCount() { return LoadRanking(testing::RankingPlaceIn(directory)); }

  DataDirectory directory;
  RunState state;
};

// The candidate ranks after every earlier candidate with an equal or higher
// total; the count is the number of the first -1 line.
TEST_F(RankingFileTest, RankPositionAndCandidateCount) {
  const std::string ninety75 = " 1 90\r\n 2 75\r\n 3 75\r\n 4 -1\r\n 5 -1\r\n";
  const struct {
    const char* what;
    std::string ranking;
    std::int16_t total;
    std::int64_t rank;
    std::int64_t count;
  } cases[] = {
      {"starting ranking, no points", " 1 -1\r\n", 0, 1, 1},
      {"starting ranking, all points", " 1 -1\r\n", 114, 1, 1},
      {"tie ranks after", ninety75, 75, 4, 4},
      {"between", ninety75, 76, 2, 4},
      {"above all", ninety75, 91, 1, 4},
      {"no points", ninety75, 0, 4, 4},
      // A damaged ranking without a -1 line ends at its end.
      {"no -1 line", " 1 90\r\n 2 80\r\n", 85, 2, 3},
      {"no -1 line, below all", " 1 90\r\n 2 80\r\n", 50, 3, 3},
      {"no -1 line, no line end", " 1 90\r\n 2 80", 50, 3, 3},
      {"empty ranking", "", 50, 1, 1},
      {"character 26 ends the data", " 1 90\r\n\x1a 2 80\r\n 3 -1\r\n", 50, 2, 2},
      {"damaged positions", "99999 50\r\n 0 40\r\n-7 -1\r\n", 45, 2, 3},
      {"position 100 at full width", std::string(" 1 90\r\n") + "100 80\r\n101 -1\r\n", 85, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write("MVZ.SAI", c.ranking);
    EXPECT_EQ(RankOf(c.total), c.rank);
    EXPECT_EQ(CandidateCount(), c.count);
  }
}

// The position comes from the ranking as it stood when the handle was opened,
// even if another run has replaced the file since.
TEST_F(RankingFileTest, RankPositionReadsTheRankingOpenedAtStartUp) {
  directory.Write("MVZ.SAI", " 1 90\r\n 2 -1\r\n");
  state.RankingFile = OpenDataFile(directory.Fd(), RankingFileName, O_RDONLY);
  directory.Write("MVZ.SAI.other", " 1 -1\r\n");
  std::filesystem::rename(directory.Path() / "MVZ.SAI.other", directory.Path() / "MVZ.SAI");
  EXPECT_EQ(ComputeRankPosition(state.RankingFile.Get(), 50), 2);
}

TEST_F(RankingFileTest, DamagedRankingIsErrorNamingFileAndLine) {
  const struct {
    const char* what;
    std::function<void()> read;
  } cases[] = {
      {"rank position", [&] { RankOf(50); }},
      {"candidate count", [&] { CandidateCount(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write("MVZ.SAI", " 1 90\r\n 2 x5\r\n 3 -1\r\n");
    const auto error = RunErrorOf(c.read);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::InvalidNumericFormat);
    EXPECT_NE(error->Diagnostic().find("MVZ.SAI line 2"), std::string::npos) << error->Diagnostic();
  }
}

TEST(SortDescending, SortsTheFirstNEntriesHighestFirst) {
  const struct {
    ScoreArray scores;
    std::int64_t n;
    ScoreArray sorted;
  } cases[] = {
      {{-1, 80, -1, 95, 80}, 5, {95, 80, 80, -1, -1}},
      {{}, 0, {}},
      {{7}, 1, {7}},
      {{3, 1, 2}, 0, {3, 1, 2}},
      {{3, 1, 2}, 1, {3, 1, 2}},
      {{1, 2, 3, 9}, 3, {3, 2, 1, 9}},
      {{-32768, 32767, 0, -1}, 4, {32767, 0, -1, -32768}},
      {{1, 2}, 5, {2, 1}},  // a count beyond the array sorts what is there
  };
  for (auto c : cases) {
    SortDescending(c.scores, c.n);
    EXPECT_EQ(c.scores, c.sorted) << "n = " << c.n;
  }
}

TEST(SortDescending, LargeArrayEndsInDescendingOrderWithTheSameValues) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> score(-1, 114);
  ScoreArray scores(200000);
  for (auto& s : scores) s = static_cast<std::int16_t>(score(random));
  ScoreArray expected = scores;
  std::sort(expected.begin(), expected.end(), std::greater<>());
  SortDescending(scores, static_cast<std::int64_t>(scores.size()));
  EXPECT_EQ(scores, expected);
}

TEST_F(RankingFileTest, WriteRankingWritesPositionAndScoreLines) {
  WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), {95, 80, 80, -1, -1}, 5);
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 95\r\n 2 80\r\n 3 80\r\n 4 -1\r\n 5 -1\r\n");

  WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), {95, 80, 80, -1, -1}, 2);
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 95\r\n 2 80\r\n");

  WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), {}, 0);
  EXPECT_EQ(directory.Read("MVZ.SAI"), "");
}

TEST_F(RankingFileTest, PositionsFromTenOnTakeTheirFullWidth) {
  WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), ScoreArray(100, -1), 100);
  const auto lines = testing::LinesOf(directory.Read("MVZ.SAI"));
  ASSERT_EQ(lines.size(), 100U);
  EXPECT_EQ(lines[8], " 9 -1");
  EXPECT_EQ(lines[9], "10 -1");
  EXPECT_EQ(lines[98], "99 -1");
  EXPECT_EQ(lines[99], "100 -1");
  EXPECT_TRUE(directory.Read("MVZ.SAI").ends_with("100 -1\r\n"));
}

// The ranking's place was found when the run began; the ranking has gone
// since.
TEST_F(RankingFileTest, MissingRankingIsErrorTwoAndNothingIsWritten) {
  const DataFilePlace place = testing::RankingPlaceIn(directory);
  const struct {
    const char* what;
    std::function<void()> action;
  } cases[] = {
      {"LoadRanking", [&] { LoadRanking(place); }},
      {"WriteRanking", [&] { WriteRanking(place, directory.Fd(), {80, -1}, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Remove("MVZ.SAI");
    const auto error = RunErrorOf(c.action);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::FileNotFound);
    EXPECT_EQ(testing::FileNamesIn(directory.Path()), std::set<std::string>{"MVZ.DAD"});
  }
}

TEST_F(RankingFileTest, NewRankingKeepsPermissionBitsAndOwner) {
  const auto path = directory.Path() / "MVZ.SAI";
  for (const mode_t mode : {0600, 0640, 0604, 0664}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    }
    WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), {80, -1}, 2);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(status.st_uid, 1234U);
      EXPECT_EQ(status.st_gid, 5678U);
    }
  }
}

// A write that fails part-way (the disk fills up) leaves the old ranking whole
// and no temporary file behind; the run ends with run-time error 101.
TEST_F(RankingFileTest, FailedRewriteLeavesTheOldRankingWhole) {
  const std::string old = " 1 80\r\n 2 -1\r\n";
  directory.Write("MVZ.SAI", old);
  const int status = testing::RunInChild([&] {
    testing::LimitFileSize(100);
    WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), ScoreArray(1000, 50), 1000);
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(directory.Read("MVZ.SAI"), old);
  EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
}

// A leftover of an earlier program's killed rebuild is not ours: it is
// neither opened nor removed, and the rebuild goes ahead beside it.
TEST_F(RankingFileTest, LeftoverFromAKilledRebuildIsLeftAlone) {
  directory.Write("MVZ.SAI.new", "half a ranking from a killed run\r\n 7");
  WriteRanking(testing::RankingPlaceIn(directory), directory.Fd(), {80, -1}, 2);
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 80\r\n 2 -1\r\n");
  EXPECT_EQ(directory.Read("MVZ.SAI.new"), "half a ranking from a killed run\r\n 7");
  EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI", "MVZ.SAI.new"}));
}

}  // namespace
}  // namespace mvz::records
