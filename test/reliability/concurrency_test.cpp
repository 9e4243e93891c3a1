// Many candidates taking the test at the same moment in one folder: the
// appends, which take no lock, must keep every line whole, and the rebuilds,
// which take turns under the rebuild's lock, the ranking.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "campaign_settings.hpp"
#include "candidate_model.hpp"
#include "data_directory.hpp"
#include "register_reading.hpp"
#include "spawned_run.hpp"

namespace mvz::reliability {
namespace {

constexpr auto RunTimeLimit = std::chrono::seconds(60);

// Names with digits, spaces and "/", all allowed in a name, and all distinct.
std::string NameOf(std::uint64_t round, std::uint64_t slot) {
  return "JUNTOS " + std::to_string(round) + "/" + std::to_string(slot);
}

// Spreads consecutive numbers over the candidates' possible answers.
std::uint64_t Spread(std::uint64_t number) { return number * 0x9E3779B97F4A7C15ULL >> 17; }

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& fault : faults) text += fault + "\n";
  return text;
}

TEST(Concurrency, SimultaneousRunsKeepEveryLineAndEndWithTheWholeRanking) {
  const std::uint64_t atOnce = SettingOr("MVZ_CONCURRENT_RUNS", 8);
  const std::uint64_t rounds = SettingOr("MVZ_CONCURRENT_ROUNDS", 25);
  testing::DataDirectory data;
  const auto logs = data.Path() / "logs";
  std::filesystem::create_directory(logs);

  std::vector<std::string> expectedLines;  // every candidate line so far
  std::vector<int> totals;                 // and its total
  std::uint64_t registerLinesChecked = 0;
  std::uint64_t rankingLinesChecked = 0;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    std::vector<Candidate> candidates;
    std::vector<std::unique_ptr<SpawnedRun>> runs;
    for (std::uint64_t slot = 0; slot < atOnce; ++slot) {
      candidates.push_back(VariedCandidate(NameOf(round, slot), Spread(round * atOnce + slot)));
      const std::string printer = (logs / ("printer-" + std::to_string(slot))).string();
      runs.push_back(std::make_unique<SpawnedRun>(data.Path(), candidates.back().Script(),
                                                  logs / ("run-" + std::to_string(slot)),
                                                  std::vector<std::string>{"MVZ_PRINTER=" + printer}));
    }
    for (std::uint64_t slot = 0; slot < atOnce; ++slot) {
      const RunEnd end = runs[slot]->Wait(RunTimeLimit);
      const std::string output = TailOf(logs / ("run-" + std::to_string(slot)));
      ASSERT_TRUE(end.ended) << candidates[slot].name << " still running: " << output;
      ASSERT_EQ(end.exitStatus, 0) << candidates[slot].name << " (signal " << end.signal
                                   << "): " << output;
      expectedLines.push_back(candidates[slot].RegisterLine());
      totals.push_back(candidates[slot].Total());
    }

    // Every run has ended, so the last rebuild saw every line of the register.
    const std::string register_ = data.Read("MVZ.DAD");
    const RegisterReading reading = ReadRegister(register_, expectedLines);
    ASSERT_TRUE(reading.faults.empty()) << "after round " << round << ":\n" << Joined(reading.faults);
    ASSERT_TRUE(register_.starts_with(EndMarkerLine)) << "the starting end marker comes first";
    ASSERT_EQ(reading.markers, expectedLines.size() + 1) << "one end marker per run, and the first";
    for (const auto& [line, times] : reading.timesSeen) {
      ASSERT_EQ(times, 1U) << "after round " << round << ": " << Visible(line);
    }
    // Every total highest first, then a -1 for each end marker but the newest.
    const std::string expectedRanking = RankingOf(totals, expectedLines.size());
    ASSERT_EQ(data.Read("MVZ.SAI"), expectedRanking) << "after round " << round;
    EXPECT_FALSE(data.HoldsATemporaryRanking()) << "the new ranking is renamed into place";
    registerLinesChecked += reading.lines;
    rankingLinesChecked += totals.size() * 2;
  }

  std::printf("concurrency: %llu runs, %llu at once, all exited 0; %llu register lines and "
              "%llu ranking lines checked (after every round); final register %zu lines\n",
              static_cast<unsigned long long>(expectedLines.size()),
              static_cast<unsigned long long>(atOnce),
              static_cast<unsigned long long>(registerLinesChecked),
              static_cast<unsigned long long>(rankingLinesChecked), 2 * expectedLines.size() + 1);
}

}  // namespace
}  // namespace mvz::reliability
