// The names of the data files, which belong together: the register of every
// result and the ranking made from it.
#pragma once

#include <string_view>

namespace mvz::system {

inline constexpr std::string_view RegisterFileName = "MVZ.DAD";
inline constexpr std::string_view RankingFileName = "MVZ.SAI";

}  // namespace mvz::system
