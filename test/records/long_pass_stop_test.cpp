// The long passes over big files (counting the register, reading the
// ranking, writing the new ranking) ask now and then whether to stop, and a
// stop ends them at once, their helper threads with them: Ctrl-C and SIGTERM
// are heard during them as during a key wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data_directory.hpp"
#include "reading_comparison.hpp"
#include "records/ranking_output.hpp"
#include "records/ranking_summary.hpp"
#include "records/register_counts.hpp"
#include "records_testing.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;

struct Stopped {};

// Lines enough for many ranges and windows.
std::string ManyLines(const std::string& line, int count) {
  std::string bytes;
  bytes.reserve(line.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes += line;
  return bytes;
}

TEST(LongPassStop, EndsEveryLongPass) {
  const DataDirectory directory;
  directory.Write(RegisterFileName, ManyLines("80 ANA 1/2/3/4\r\n", 200'000));
  // No -1 line: the count reads the ranking to its end.
  directory.Write(RankingFileName, ManyLines(" 7 95\r\n", 300'000));
  const struct {
    const char* what;
    std::function<void(const StopCheck&)> pass;
  } passes[] = {
      {"counting the register",
       [&](const StopCheck& stop) {
         const system::FileHandle file = testing::OpenForReading(directory.Fd(), RegisterFileName);
         CountRegisterTotals(file.Get(), ScanOptions{4, 1 << 16, 1 << 12, stop});
       }},
      {"reading the ranking",
       [&](const StopCheck& stop) {
         const system::FileHandle file = testing::OpenForReading(directory.Fd(), RankingFileName);
         SummarizeRanking(file.Get(), 0, RankingNeeds::CandidateCount, ScanOptions{4, 1 << 16, 1 << 12, stop});
       }},
      {"writing the new ranking",
       [&](const StopCheck& stop) {
         RegisterCounts counts{std::vector<std::uint64_t>(1 << 16, 0), 0};
         counts.perValue[80] = 500'000;
         counts.count = 500'000;
         WriteRankingFromCounts(testing::RankingPlaceIn(directory), directory.Fd(), counts,
                                OutputOptions{4, 1 << 12, 1 << 20, stop});
       }},
  };
  const std::string ranking = directory.Read(RankingFileName);
  for (const auto& p : passes) {
    SCOPED_TRACE(p.what);
    int asked = 0;
    p.pass([&] { ++asked; });
    EXPECT_GE(asked, 1) << "never asked whether to stop";
    EXPECT_THROW(p.pass([] { throw Stopped{}; }), Stopped);
    directory.Write(RankingFileName, ranking);  // as it was before the rebuild that finished
  }
  // A rebuild stopped part-way leaves the old ranking whole, and nothing else.
  RegisterCounts counts{std::vector<std::uint64_t>(1 << 16, 0), 500'000};
  counts.perValue[80] = 500'000;
  int writes = 0;
  EXPECT_THROW(WriteRankingFromCounts(testing::RankingPlaceIn(directory), directory.Fd(), counts,
                                      OutputOptions{4, 1 << 12, 1 << 20,
                                                    [&] {
                                                      if (++writes == 3) throw Stopped{};
                                                    }}),
               Stopped);
  EXPECT_EQ(directory.Read(RankingFileName), ranking);
  EXPECT_FALSE(directory.HoldsATemporaryRanking());
}

}  // namespace
}  // namespace mvz::records
