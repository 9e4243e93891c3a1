/*
 * Checks ParseNumberWord word by word: which spellings give a 16-bit number, after what wrapping,
 * and which give none.
 */
#include "mvz/system/number_syntax.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace mvz::system {
namespace {

struct NumberCase {
  const char* word;
  std::optional<std::int16_t> value;
};

TEST(NumberWord, FollowsTheNumberRule) {
  // Accepted magnitudes stay below 2^31 and keep their low 16 bits as a signed value: 65535 is
  // 0xFFFF, so -1, and -32769 wraps to 32767.
  const NumberCase cases[] = {
      {"0", 0},          {"12", 12},          {"05", 5},          {"+7", 7},
      {"-1", -1},        {"20100", 20100},    {"32767", 32767},   {"32768", -32768},
      {"65535", -1},     {"65536", 0},        {"-32769", 32767},  {"$10", 16},
      {"$ff", 255},      {"$FFFF", -1},       {"-$10", -16},      {"2147483647", -1},
      {"0000000000000000000012", 12},
      {"2147483648", std::nullopt},  // magnitude 2^31
      {"-2147483648", std::nullopt},
      {"$80000000", std::nullopt},
      {"", std::nullopt},    {"+", std::nullopt},     {"-", std::nullopt},  {"$", std::nullopt},
      {"abc", std::nullopt}, {"20.100", std::nullopt}, {"23,30", std::nullopt},
      {"12abc", std::nullopt}, {"1e3", std::nullopt},  {"0x10", std::nullopt}, {"$G", std::nullopt},
      {"--1", std::nullopt}, {"+-1", std::nullopt},
  };
  for (const auto& c : cases) {
    // Comparing the optionals themselves keeps a parsed 0 apart from no value.
    EXPECT_EQ(ParseNumberWord(c.word), c.value) << "word \"" << c.word << "\"";
  }
}

}  // namespace
}  // namespace mvz::system
