// The ranking as the program reads and rebuilds it: the rank position and
// the count read from the file, once while the file stays the same, and the
// new ranking written from the register's totals.
#include "mvz/records/ranking.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "data_directory.hpp"
#include "mvz/engine/engine.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "records_testing.hpp"
#include "reference_records.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;
using testing::CountsOf;
using testing::RunErrorOf;

// The program's new ranking for `scores`, in `directory`.
void WriteRankingOf(const DataDirectory& directory, const std::vector<std::int16_t>& scores) {
  engine::Engine engine;
  WriteNewRanking(engine, CountsOf(scores), testing::RankingPlaceIn(directory), directory.Fd());
}

// The candidate ranks after every earlier candidate with an equal or higher
// total; the count is the number of the first -1 line.
TEST(Ranking, RankPositionAndCandidateCount) {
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
  const DataDirectory directory;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write("MVZ.SAI", c.ranking);
    Ranking ranking(directory.Fd());
    EXPECT_EQ(ComputeRankPosition(ranking, c.total), c.rank);
    EXPECT_EQ(LoadRanking(ranking), c.count);
    // The count alone, from a ranking that was not read for a rank position.
    Ranking fresh(directory.Fd());
    EXPECT_EQ(LoadRanking(fresh), c.count);
  }
}

// The position comes from the ranking as it stood at start-up, even if
// another run has replaced the file since; the count from the file there now.
TEST(Ranking, RankPositionReadsTheRankingOfStartUpAndTheCountTheRankingOfNow) {
  const DataDirectory directory;
  directory.Write("MVZ.SAI", " 1 90\r\n 2 -1\r\n");
  Ranking ranking(directory.Fd());
  directory.Write("MVZ.SAI.other", " 1 95\r\n 2 92\r\n 3 -1\r\n");
  std::filesystem::rename(directory.Path() / "MVZ.SAI.other", directory.Path() / "MVZ.SAI");
  EXPECT_EQ(ComputeRankPosition(ranking, 50), 2);
  EXPECT_EQ(LoadRanking(ranking), 3);
}

// The count read with the rank position is the answer while the ranking is
// the same file, of the same size and time of change; any of those changed,
// it is read again.
TEST(Ranking, CountIsReadAgainOnlyWhenTheRankingChanged) {
  const std::string first = " 1 90\r\n 2 80\r\n 3 -1\r\n";   // 3 candidates with this one
  const std::string second = " 1 90\r\n 2 -1\r\n";          // 2
  const struct {
    const char* what;
    std::function<void(const DataDirectory&)> change;
    std::int64_t count;
  } cases[] = {
      {"nothing changed", [](const DataDirectory&) {}, 3},
      {"replaced by a new file", [&](const DataDirectory& d) {
         d.Write("MVZ.SAI.new", second);
         std::filesystem::rename(d.Path() / "MVZ.SAI.new", d.Path() / "MVZ.SAI");
       }, 2},
      {"rewritten in place, shorter", [&](const DataDirectory& d) { d.Write("MVZ.SAI", second); }, 2},
      {"rewritten in place, same size, later", [&](const DataDirectory& d) {
         d.Write("MVZ.SAI", " 1 90\r\n 2 -1\r\n 3 -1\r\n");
         const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, (d.Path() / "MVZ.SAI").c_str(), later, 0), 0);
       }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataDirectory directory;
    directory.Write("MVZ.SAI", first);
    Ranking ranking(directory.Fd());
    EXPECT_EQ(ComputeRankPosition(ranking, 85), 2);
    c.change(directory);
    EXPECT_EQ(LoadRanking(ranking), c.count);
    EXPECT_EQ(LoadRanking(ranking), c.count) << "asked again";
  }
}

// A malformed word the rank position stops short of fails the count, when
// the count is asked for, and not before.
TEST(Ranking, DamagedRankingIsErrorNamingFileAndLine) {
  const DataDirectory directory;
  directory.Write("MVZ.SAI", " 1 90\r\n 2 x5\r\n 3 -1\r\n");
  const struct {
    const char* what;
    std::function<void(Ranking&)> read;
  } cases[] = {
      {"rank position that reads the bad line", [](Ranking& r) { ComputeRankPosition(r, 50); }},
      {"count after a rank position that stops before it",
       [](Ranking& r) {
         EXPECT_EQ(ComputeRankPosition(r, 95), 1);
         LoadRanking(r);
       }},
      {"count alone", [](Ranking& r) { LoadRanking(r); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ranking ranking(directory.Fd());
    const auto error = RunErrorOf([&] { c.read(ranking); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::InvalidNumericFormat);
    EXPECT_NE(error->Diagnostic().find("MVZ.SAI line 2"), std::string::npos) << error->Diagnostic();
  }
}

// The new ranking holds every total, highest first: -1, 80, -1, 95 and 80
// give 95, 80, 80, -1, -1, positions 1 to 5 each with a leading space.
TEST(Ranking, NewRankingHoldsTheTotalsHighestFirst) {
  const struct {
    std::vector<std::int16_t> totals;
    std::string ranking;
  } cases[] = {
      {{-1, 80, -1, 95, 80}, " 1 95\r\n 2 80\r\n 3 80\r\n 4 -1\r\n 5 -1\r\n"},
      {{}, ""},
      {{7}, " 1 7\r\n"},
      {{-32768, 32767, 0, -1}, " 1 32767\r\n 2 0\r\n 3 -1\r\n 4 -32768\r\n"},
  };
  const DataDirectory directory;
  for (const auto& c : cases) {
    WriteRankingOf(directory, c.totals);
    EXPECT_EQ(directory.Read("MVZ.SAI"), c.ranking);
  }
}

// Many totals: the same bytes as sorting them and writing them line by line.
TEST(Ranking, LargeRankingIsTheSortedTotalsLineByLine) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> score(-1, 114);
  std::vector<std::int16_t> totals(200000);
  for (auto& s : totals) s = static_cast<std::int16_t>(score(random));
  const DataDirectory directory;
  WriteRankingOf(directory, totals);
  EXPECT_EQ(directory.Read("MVZ.SAI"), testing::reference::RankingBytes(testing::reference::SortedDescending(totals)));
}

TEST(Ranking, PositionsFromTenOnTakeTheirFullWidth) {
  const DataDirectory directory;
  WriteRankingOf(directory, std::vector<std::int16_t>(100, -1));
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
TEST(Ranking, MissingRankingIsErrorTwoAndNothingIsWritten) {
  const struct {
    const char* what;
    bool rankedFirst;
    std::function<void(Ranking&, const DataFilePlace&, int)> action;
  } cases[] = {
      {"the count", false, [](Ranking& r, const DataFilePlace&, int) { LoadRanking(r); }},
      // The count read with the rank position is no answer for a ranking
      // that has gone.
      {"the count after the rank position", true, [](Ranking& r, const DataFilePlace&, int) { LoadRanking(r); }},
      {"the new ranking", false,
       [](Ranking&, const DataFilePlace& place, int folder) {
         engine::Engine engine;
         WriteNewRanking(engine, CountsOf({80, -1}), place, folder);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataDirectory directory;
    Ranking ranking(directory.Fd());
    if (c.rankedFirst) ComputeRankPosition(ranking, 50);
    const DataFilePlace place = testing::RankingPlaceIn(directory);
    directory.Remove("MVZ.SAI");
    const auto error = RunErrorOf([&] { c.action(ranking, place, directory.Fd()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::FileNotFound);
    EXPECT_EQ(testing::FileNamesIn(directory.Path()), std::set<std::string>{"MVZ.DAD"});
  }
}

TEST(Ranking, NewRankingKeepsPermissionBitsAndOwner) {
  const DataDirectory directory;
  const auto path = directory.Path() / "MVZ.SAI";
  for (const mode_t mode : {0600, 0640, 0604, 0664}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    }
    WriteRankingOf(directory, {80, -1});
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
TEST(Ranking, FailedRewriteLeavesTheOldRankingWhole) {
  const DataDirectory directory;
  const std::string old = " 1 80\r\n 2 -1\r\n";
  directory.Write("MVZ.SAI", old);
  const int status = testing::RunInChild([&] {
    testing::LimitFileSize(100);
    WriteRankingOf(directory, std::vector<std::int16_t>(1000, 50));
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(directory.Read("MVZ.SAI"), old);
  EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
}

// A leftover of an earlier program's killed rebuild is not ours: it is
// neither opened nor removed, and the rebuild goes ahead beside it.
TEST(Ranking, LeftoverFromAKilledRebuildIsLeftAlone) {
  const DataDirectory directory;
  directory.Write("MVZ.SAI.new", "half a ranking from a killed run\r\n 7");
  WriteRankingOf(directory, {80, -1});
  EXPECT_EQ(directory.Read("MVZ.SAI"), " 1 80\r\n 2 -1\r\n");
  EXPECT_EQ(directory.Read("MVZ.SAI.new"), "half a ranking from a killed run\r\n 7");
  EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI", "MVZ.SAI.new"}));
}

}  // namespace
}  // namespace mvz::records
