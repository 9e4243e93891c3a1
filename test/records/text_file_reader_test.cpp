#include "records/text_file_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "data_directory.hpp"
#include "records/register_file.hpp"
#include "records_testing.hpp"

namespace mvz::records {
namespace {

constexpr std::size_t Load = TextFileReader::BufferSize;

// A first line "7 xxx...\r\n" that ends `before` bytes ahead of the end of
// the reader's first load of the file (or, when negative, that far after it).
std::string FillerEnding(std::ptrdiff_t before) {
  const auto length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(Load) - before);
  return "7 " + std::string(length - 4, 'x') + "\r\n";
}

std::optional<RunError> LoadInto(const testing::DataDirectory& directory, const std::string& bytes,
                                 ScoreArray& scores) {
  directory.Write("MVZ.DAD", bytes);
  std::int64_t count = 0;
  return testing::RunErrorOf([&] { LoadRegisterTotals(directory.Fd(), scores, count); });
}

// A number in a data file follows the one number rule: sign, decimal or "$"
// and hexadecimal digits, magnitude below 2 to the power 31, low 16 bits kept.
TEST(TextFileReader, NumbersFollowTheNumberRule) {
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
    ScoreArray scores;
    const auto error = LoadInto(directory, c.word + " ANA 1/2/3/4\r\n-1       \r\n", scores);
    if (c.value) {
      ASSERT_FALSE(error.has_value()) << error->Diagnostic();
      EXPECT_EQ(scores, ScoreArray{*c.value});
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->Code(), ErrorCode::InvalidNumericFormat);
    }
  }
}

// The file is read a load at a time; a number or a line that the end of a
// load cuts in two reads as if it were whole.
TEST(TextFileReader, LoadBoundaryInsideALineChangesNothing) {
  testing::DataDirectory directory;
  for (const std::ptrdiff_t before : {-2, -1, 0, 1, 2, 3, 4, 5, 6, 8, 15, 16, 17}) {
    SCOPED_TRACE("load ends " + std::to_string(before) + " bytes into \"-123 ANA 1/2/3/4\"");
    ScoreArray scores;
    const auto error = LoadInto(directory, FillerEnding(before) + "-123 ANA 1/2/3/4\r\n-1       \r\n", scores);
    ASSERT_FALSE(error.has_value()) << error->Diagnostic();
    EXPECT_EQ(scores, (ScoreArray{7, -123}));
  }
}

TEST(TextFileReader, DamageAcrossALoadBoundaryIsNamedByItsLine) {
  testing::DataDirectory directory;
  const struct {
    const char* what;
    std::ptrdiff_t before;
    std::string word;
  } cases[] = {
      {"word cut by the load", 2, "12x4"},
      {"line end of the line before in the next load", -1, "12x4"},
      // A longer word is never a number, not even one of leading zeros.
      {"word longer than any number", 2, std::string(2 * Load, '0') + "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreArray scores;
    const auto error = LoadInto(directory, FillerEnding(c.before) + c.word + " ANA\r\n-1       \r\n", scores);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::InvalidNumericFormat);
    EXPECT_NE(error->Diagnostic().find("MVZ.DAD line 2:"), std::string::npos) << error->Diagnostic();
  }
}

TEST(TextFileReader, EndOfFileMarkInALaterLoadEndsTheData) {
  testing::DataDirectory directory;
  ScoreArray scores;
  const auto error = LoadInto(directory, FillerEnding(0) + "5 A\r\n9 B\r\n\x1a" "11 C\r\n-1       \r\n", scores);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(scores, (ScoreArray{7, 5}));
}

}  // namespace
}  // namespace mvz::records
