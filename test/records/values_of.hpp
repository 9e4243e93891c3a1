// A list of totals as the register's counts hold them: each value once,
// highest first, with how often it occurs; what sorting the list gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/register_counts.hpp"

namespace mvz::testing {

inline std::vector<records::engine::ValueLines> ValuesOf(std::vector<std::int16_t> totals) {
  std::sort(totals.begin(), totals.end(), std::greater<>());
  std::vector<records::engine::ValueLines> values;
  for (const std::int16_t total : totals) {
    if (values.empty() || values.back().value != total) values.push_back({total, 0});
    ++values.back().lines;
  }
  return values;
}

}  // namespace mvz::testing
