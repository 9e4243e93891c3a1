// The register as the program reads it for the new ranking: the first
// number of every line but the last, by the number rule, however the file is
// cut into windows.
#include <gtest/gtest.h>

#include <string>

#include "data_directory.hpp"
#include "reading_comparison.hpp"
#include "records_testing.hpp"

namespace mvz::records::engine {
namespace {

// The totals the program loads from `bytes`, by value: each value loaded
// that many times.
testing::RegisterReading Loaded(const testing::DataDirectory& directory, const std::string& bytes,
                                std::size_t window = WindowSize) {
  directory.Write("MVZ.DAD", bytes);
  Options cut;
  cut.windowSize = window;
  return testing::RegisterReadByEngine(directory, cut);
}

testing::RegisterReading LoadedAs(const std::vector<std::int16_t>& totals) {
  RegisterCounts counts = testing::CountsOf(totals);
  return {std::move(counts.values), {counts.count, 0, {}}};
}

// A number in a data file follows the one number rule: sign, decimal or "$"
// and hexadecimal digits, magnitude below 2 to the power 31, low 16 bits kept.
TEST(RegisterReading, NumbersFollowTheNumberRule) {
  testing::DataDirectory directory;
  const struct {
    std::string word;
    std::optional<std::int16_t> value;  // nothing: malformed
  } cases[] = {
      {"62", 62},        {"-1", -1},           {"+5", 5},
      {"007", 7},        {"-0", 0},            {"$1F", 31},
      {"-$10", -16},     {"32768", -32768},    {"65535", -1},
      {"123456789", -13035}, {"-123456789", 13035}, {"2147483647", -1},
      {"2147483648", std::nullopt}, {"12a", std::nullopt}, {"-", std::nullopt},
      {"1-2", std::nullopt}, {"$", std::nullopt}, {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const testing::RegisterReading got = Loaded(directory, c.word + " ANA 1/2/3/4\r\n-1       \r\n");
    if (c.value) {
      EXPECT_EQ(got, LoadedAs({*c.value})) << testing::Describe(got);
    } else {
      EXPECT_EQ(got.count.errorCode, 106) << testing::Describe(got);
    }
  }
}

// Every line but the last is loaded, the last line being the end marker
// just appended.
TEST(RegisterReading, LoadKeepsEveryLineButTheLast) {
  const struct {
    const char* what;
    std::string register_;
    std::vector<std::int16_t> loaded;
  } cases[] = {
      {"marker, 62, marker", "-1       \r\n62 ANA 30/20/5/7\r\n-1       \r\n", {-1, 62}},
      {"starting register", std::string(testing::StartingRegister), {}},
      {"empty register", "", {}},
      {"last line without line end", "-1       \r\n62 ANA 30/20/5/7\r\n-1       ", {-1, 62}},
      {"only line without line end", "-1       ", {}},
      // The empty line is the last line, so the marker before it is kept.
      {"empty line at the end", "-1       \r\n62 ANA 30/20/5/7\r\n-1       \r\n\r\n", {-1, 62, -1}},
      {"character 26 ends the data", "-1       \r\n62 A 30/20/5/7\r\n\x1a" "5 B 1/1/1/2\r\n-1       \r\n", {-1}},
      {"name of digits", "-1       \r\n9 12 34 4/3/1/1\r\n-1       \r\n", {-1, 9}},
  };
  testing::DataDirectory directory;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::RegisterReading got = Loaded(directory, c.register_);
    EXPECT_EQ(got, LoadedAs(c.loaded)) << testing::Describe(got);
  }
}

TEST(RegisterReading, DamagedLineIsErrorNamingFileAndLine) {
  testing::DataDirectory directory;
  const testing::RegisterReading got =
      Loaded(directory, "-1       \r\n80 ANA 40/21/5/14\r\nXY B 1/2/3/4\r\n-1       \r\n");
  EXPECT_EQ(got.count.errorCode, 106);
  EXPECT_EQ(got.count.diagnostic, "MVZ.DAD line 3: \"XY\" is not a number; mend or remove that line");
}

// The file is read a window at a time; a number or a line that the end of
// a window cuts in two reads as if it were whole, and damage across it is
// named by its own line.
TEST(RegisterReading, WindowBoundaryInsideALineChangesNothing) {
  constexpr std::size_t Window = 4096;
  // A first line "7 xxx...\r\n" that ends `before` bytes ahead of the end of
  // the first window (or, when negative, that far after it).
  const auto fillerEnding = [](std::ptrdiff_t before) {
    const auto length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(Window) - before);
    return "7 " + std::string(length - 4, 'x') + "\r\n";
  };
  testing::DataDirectory directory;
  for (const std::ptrdiff_t before : {-2, -1, 0, 1, 2, 3, 4, 5, 6, 8, 15, 16, 17}) {
    SCOPED_TRACE("window ends " + std::to_string(before) + " bytes into the second line");
    EXPECT_EQ(Loaded(directory, fillerEnding(before) + "-123 ANA 1/2/3/4\r\n-1       \r\n", Window),
              LoadedAs({7, -123}));
    const testing::RegisterReading damaged =
        Loaded(directory, fillerEnding(before) + "12x4 ANA\r\n-1       \r\n", Window);
    EXPECT_EQ(damaged.count.diagnostic, "MVZ.DAD line 2: \"12x4\" is not a number; mend or remove that line");
  }
  // A longer word is never a number, not even one of leading zeros.
  const testing::RegisterReading tooLong =
      Loaded(directory, fillerEnding(2) + std::string(2 * Window, '0') + "1 ANA\r\n-1       \r\n", Window);
  EXPECT_EQ(tooLong.count.errorCode, 106);
  EXPECT_NE(tooLong.count.diagnostic.find("MVZ.DAD line 2:"), std::string::npos);
  EXPECT_EQ(Loaded(directory, fillerEnding(0) + "5 A\r\n9 B\r\n\x1a" "11 C\r\n-1       \r\n", Window),
            LoadedAs({7, 5})) << "a character 26 in a later window ends the data";
}

}  // namespace
}  // namespace mvz::records::engine
