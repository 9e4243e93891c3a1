// The sort of the register's totals for the ranking. Scores are 16-bit
// numbers, mostly 0 to 114 and -1, so counting how often each value between
// the lowest and the highest occurs sorts any number of them in two passes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "records/ranking_file.hpp"

namespace mvz::records {

void SortDescending(ScoreArray& scores, std::int64_t n) {
  const auto count = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(scores.size()));
  if (count < 2) return;
  const auto first = scores.begin();
  const auto last = first + count;
  const auto [lowest, highest] = std::minmax_element(first, last);
  const int low = *lowest;
  std::vector<std::uint64_t> seen(static_cast<std::size_t>(*highest - low + 1), 0);
  for (auto it = first; it != last; ++it) ++seen[static_cast<std::size_t>(*it - low)];
  auto next = first;
  for (auto value = static_cast<int>(seen.size()) - 1; value >= 0; --value) {
    next = std::fill_n(next, seen[static_cast<std::size_t>(value)], static_cast<std::int16_t>(value + low));
  }
}

}  // namespace mvz::records
