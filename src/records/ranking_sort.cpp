// The sort of the register's totals for the ranking. Scores are 16-bit, so a
// count of each possible value sorts any number of them in one pass.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "records/ranking_file.hpp"

namespace mvz::records {
namespace {

constexpr int Lowest = -32768;
constexpr int Highest = 32767;

}  // namespace

void SortDescending(ScoreArray& scores, std::int64_t n) {
  const auto count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(scores.size())));
  if (count < 2) return;
  std::vector<std::uint64_t> seen(Highest - Lowest + 1, 0);
  for (std::size_t i = 0; i < count; ++i) ++seen[static_cast<std::size_t>(scores[i] - Lowest)];
  auto next = scores.begin();
  for (int value = Highest; value >= Lowest; --value) {
    const std::uint64_t times = seen[static_cast<std::size_t>(value - Lowest)];
    next = std::fill_n(next, times, static_cast<std::int16_t>(value));
  }
}

}  // namespace mvz::records
