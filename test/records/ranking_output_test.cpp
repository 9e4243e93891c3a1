// The ranking written from the register's counts: the same bytes as the
// sorted totals written line by line, however it is cut into buffers and
// however many threads format them; and the new file replaces the old one
// safely.
#include "engine/ranking_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data_directory.hpp"
#include "engine/options.hpp"
#include "mvz/engine/engine.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "records_testing.hpp"
#include "reference_records.hpp"
#include "throwaway_users.hpp"

namespace mvz::records::engine {
namespace {

using testing::DataDirectory;
using testing::CountsOf;
using testing::RunErrorOf;
using Scores = std::vector<std::int16_t>;

constexpr std::string_view RankingFileName = "MVZ.SAI";

// The ranking of the totals, sorted and written line by line.
std::string LineByLine(const Scores& scores) {
  return testing::reference::RankingBytes(testing::reference::SortedDescending(scores));
}

Options Cut(unsigned threads, std::size_t bufferSize, std::int64_t writeBackStep) {
  Options cut;
  cut.threads = threads;
  cut.bufferSize = bufferSize;
  cut.writeBackStep = writeBackStep;
  return cut;
}

// The program's new ranking of `scores` in `directory`, written by an
// engine cut as `cut`.
void WriteNew(const DataDirectory& directory, const Scores& scores, const Options& cut) {
  Engine engine(cut);
  WriteNewRanking(engine, CountsOf(scores), testing::RankingPlaceIn(directory), directory.Fd());
}

Scores RandomTotals(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> total(-1, 114);
  Scores scores(count);
  for (auto& score : scores) score = static_cast<std::int16_t>(total(random));
  return scores;
}

struct TotalsCase {
  const char* what;
  Scores scores;
};

std::vector<TotalsCase> TotalsCases() {
  return {
      {"none", {}},
      {"the starting marker", {-1}},
      {"five lines", {-1, 80, -1, 95, 80}},
      {"the 16-bit edges", {32767, -32768, 12345, -1, 0, -9999}},
      // Positions 9 to 10, 99 to 100 and 999 to 1000 change the width.
      {"1234 lines", RandomTotals(1234, 7)},
  };
}

TEST(RankingOutput, FormattedBytesAreTheLineByLineRanking) {
  for (const TotalsCase& c : TotalsCases()) {
    SCOPED_TRACE(c.what);
    const std::string expected = LineByLine(c.scores);
    const RankingLayout layout = LayOutRanking(CountsOf(c.scores).values);
    EXPECT_EQ(layout.bytes, expected.size());
    EXPECT_EQ(layout.lines, c.scores.size());
    for (const std::size_t piece : {1UL, 2UL, 7UL, 29UL, 4096UL}) {
      SCOPED_TRACE(piece);
      std::string formatted;
      std::vector<char> buffer(piece);
      for (std::uint64_t offset = 0;; offset += piece) {
        const std::size_t length = FormatRankingBytes(layout, offset, buffer);
        if (length == 0) break;
        formatted.append(buffer.data(), length);
      }
      EXPECT_EQ(formatted, expected);
    }
  }
}

TEST(RankingOutput, WrittenFileIsTheLineByLineRankingForAnyThreadsAndBuffers) {
  const DataDirectory directory;
  for (const TotalsCase& c : TotalsCases()) {
    SCOPED_TRACE(c.what);
    const std::string expected = LineByLine(c.scores);
    for (const unsigned threads : {1U, 2U, 3U, 4U, 7U, 11U}) {
      for (const std::size_t bufferSize : {1UL, 7UL, 64UL, 1UL << 20}) {
        // Taken as big (blocks set aside, more buffers at once) and as small.
        for (const std::uint64_t big : {std::uint64_t{0}, BigRanking}) {
          SCOPED_TRACE(std::to_string(threads) + " threads, buffers of " + std::to_string(bufferSize) +
                       (big == 0 ? ", big" : ", small"));
          directory.Write(RankingFileName, " 1 -1\r\n");
          Options cut = Cut(threads, bufferSize, 16);
          cut.bigRanking = big;
          WriteNew(directory, c.scores, cut);
          EXPECT_EQ(directory.Read(RankingFileName), expected);
          EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
        }
      }
    }
  }
}

// Work given to be done alongside the writing is done exactly once, before
// the engine is gone, whether a thread is spare for it while the ranking is
// written, only on the threads' way out, or on the caller with no thread at
// all; the ranking is the same.
TEST(RankingOutput, WorkAlongsideTheWritingIsDoneOnceWhateverTheThreads) {
  const DataDirectory directory;
  const Scores scores = RandomTotals(20000, 7);
  const std::string expected = LineByLine(scores);
  for (const unsigned threads : {1U, 3U, 4U, 5U, 6U, 7U, 11U}) {
    for (const std::size_t bufferSize : {7UL, 4096UL, 1UL << 20}) {
      for (const std::uint64_t big : {std::uint64_t{0}, BigRanking}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, buffers of " + std::to_string(bufferSize) +
                     (big == 0 ? ", big" : ", small"));
        Options cut = Cut(threads, bufferSize, 16);
        cut.bigRanking = big;
        directory.Write(RankingFileName, " 1 -1\r\n");
        std::atomic<int> done{0};
        {
          Engine engine(cut);
          WriteNewRanking(engine, CountsOf(scores), testing::RankingPlaceIn(directory), directory.Fd(), {},
                          [&] { ++done; });
        }
        EXPECT_EQ(done.load(), 1);
        EXPECT_EQ(directory.Read(RankingFileName), expected);
        EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
      }
    }
  }
}

TEST(RankingOutput, MissingRankingIsErrorTwoAndNothingIsWritten) {
  const DataDirectory directory;
  const DataFilePlace place = testing::RankingPlaceIn(directory);  // found when the run began
  directory.Remove(RankingFileName);
  const auto error = RunErrorOf([&] {
    Engine engine(Cut(3, 7, 16));
    WriteNewRanking(engine, CountsOf({80, -1}), place, directory.Fd());
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Code(), ErrorCode::FileNotFound);
  EXPECT_EQ(testing::FileNamesIn(directory.Path()), std::set<std::string>{"MVZ.DAD"});
}

// A disk that fills up part-way, with the formatting threads still busy:
// the run ends with 101, nothing hangs, the old ranking stays whole.
TEST(RankingOutput, FailedWriteLeavesTheOldRankingWholeAndEndsWithWriteError) {
  const DataDirectory directory;
  const std::string old = " 1 80\r\n 2 -1\r\n";
  for (const unsigned threads : {1U, 7U}) {
    SCOPED_TRACE(threads);
    directory.Write(RankingFileName, old);
    const pid_t child = testing::StartChild([&] {
      testing::LimitFileSize(100);
      WriteNew(directory, RandomTotals(5000, 3), Cut(threads, 7, 16));
    });
    EXPECT_EQ(testing::ExitStatusWithin(child, 20), 101);
    EXPECT_EQ(directory.Read(RankingFileName), old);
    EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
  }
}

// A disk that has no room for the new ranking at all (a small file system
// of its own, in a mount namespace of the test's): 101, the old ranking
// whole, nothing left behind.
TEST(RankingOutput, DiskWithoutRoomForTheNewRankingEndsWithWriteError) {
  // The mount is the test's own namespace's, but a mount all the same.
  if (!testing::SystemChangesAsked()) GTEST_SKIP() << testing::SystemChangesNotAsked();
  const DataDirectory directory;
  const std::string old = " 1 80\r\n 2 -1\r\n";
  constexpr int CannotMount = 77;
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", directory.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      _exit(CannotMount);
    }
    const int folder = open(directory.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int old_file = openat(folder, "MVZ.SAI", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (folder < 0 || old_file < 0 || write(old_file, old.data(), old.size()) != static_cast<ssize_t>(old.size())) {
      _exit(CannotMount);
    }
    close(old_file);
    // About 190 KB of ranking for a file system of 64 KB, taken as big (its
    // blocks asked for first) and as small (written until the disk is full).
    for (const std::uint64_t big : {std::uint64_t{0}, std::uint64_t{1} << 30}) {
      const pid_t writer = testing::StartChild([&] {
        Options cut = Cut(7, 1 << 12, 1 << 12);
        cut.bigRanking = big;
        Engine engine(cut);
        WriteNewRanking(engine, CountsOf(RandomTotals(20000, 3)), FindRanking(folder).place, folder);
      });
      if (testing::ExitStatusWithin(writer, 20) != 101) _exit(1);
      std::ifstream kept(directory.Path() / "MVZ.SAI", std::ios::binary);
      if (std::string(std::istreambuf_iterator<char>(kept), {}) != old) _exit(2);
      if (testing::FileNamesIn(directory.Path()) != std::set<std::string>{"MVZ.SAI"}) _exit(3);
    }
    _exit(0);
  }
  const int status = testing::ExitStatusWithin(child, 30);
  if (status == CannotMount) GTEST_SKIP() << "making a small file system needs root (a mount namespace)";
  EXPECT_EQ(status, 0) << "1: not run-time error 101, 2: the old ranking changed, 3: something left behind";
}

// Whatever lies in the folder under whatever name, of whatever type, is
// never opened, followed or changed, and does not stop the rebuild.
TEST(RankingOutput, LeftoversOfAnyKindAreLeftAloneAndDoNotBlock) {
  const DataDirectory directory;
  const DataDirectory elsewhere;
  const auto target = elsewhere.Path() / "target";
  elsewhere.Write("target", "not to be touched\r\n");
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } kinds[] = {
      {"file", [](const auto& path) { std::ofstream(path) << "half a ranking from a killed run\r\n 7"; }},
      {"link to a file elsewhere", [&](const auto& path) { std::filesystem::create_symlink(target, path); }},
      {"dangling link", [&](const auto& path) { std::filesystem::create_symlink(elsewhere.Path() / "none", path); }},
      {"named pipe", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"directory", [](const auto& path) { std::filesystem::create_directory(path); }},
  };
  for (const char* name : {"MVZ.SAI.new", "MVZ.SAI.tmp", "MVZ.SAI.0123456789abcdef"}) {
    for (const auto& kind : kinds) {
      for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::string(name) + ", " + kind.what + ", " + std::to_string(threads) + " threads");
        const auto leftover = directory.Path() / name;
        kind.make(leftover);
        const auto before = std::filesystem::symlink_status(leftover).type();
        const std::string content = before == std::filesystem::file_type::regular ? directory.Read(name) : "";
        directory.Write(RankingFileName, " 1 -1\r\n");
        WriteNew(directory, {80, -1}, Cut(threads, 4, 16));
        EXPECT_EQ(directory.Read(RankingFileName), " 1 80\r\n 2 -1\r\n");
        EXPECT_EQ(std::filesystem::symlink_status(leftover).type(), before);
        if (before == std::filesystem::file_type::regular) {
          EXPECT_EQ(directory.Read(name), content);
        }
        EXPECT_EQ(elsewhere.Read("target"), "not to be touched\r\n");
        EXPECT_FALSE(elsewhere.Exists("none"));
        EXPECT_EQ(testing::FileNamesIn(directory.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI", name}));
        std::filesystem::remove(leftover);
      }
    }
  }
}

// The new ranking takes the old one's read and write bits, never a set-id
// or sticky bit.
TEST(RankingOutput, NewRankingTakesOnlyThePermissionBits) {
  const DataDirectory directory;
  const auto path = directory.Path() / "MVZ.SAI";
  for (const mode_t mode : {0600, 0640, 0664, 04755, 02775, 01666, 06777}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    WriteNew(directory, {80, -1}, Cut(2, 4, 16));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode & 0777);
  }
}

}  // namespace
}  // namespace mvz::records::engine
