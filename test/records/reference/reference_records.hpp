// The register and the ranking read, sorted and written the plainest way
// there is, from the rules alone: one number after the other, in memory, by
// ParseNumberWord. The program's own readers and writer are compared with
// these, line for line and error for error; nothing of the program's speed
// is here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvz::testing::reference {

// The numbers of a data file as the rules read them: blanks and line ends
// before a number are skipped, a number is the run of characters up to the
// next blank or line end, a character 26 ends the data like the end of the
// file, and at the end the reader yields 0. A word that is not a number is
// run-time error 106 naming the file and its line.
class NumberReader {
 public:
  NumberReader(std::string_view bytes, std::string_view fileName);

  std::int16_t ReadInteger();
  // Takes one character, if any is left.
  void SkipCharacter();
  // Skips the rest of the line and its line end.
  void SkipLine();
  // True when no data is left.
  [[nodiscard]] bool AtEnd() const { return at_ == data_.size(); }
  // Skips blanks and line ends, then tells whether the data has ended.
  bool SeekEnd();

 private:
  void Take();  // one character, counting the lines

  std::string data_;
  std::string fileName_;
  std::size_t at_ = 0;
  std::uint64_t line_ = 1;
};

// The bytes of a file, or empty when there is none.
std::string BytesOf(const std::string& path);

// The first number of every register line but the last, in file order.
std::vector<std::int16_t> LoadRegisterTotals(std::string_view registerBytes);

// 1 plus the number of leading ranking entries whose score is at least
// `total` (a ranking without a lower score ends at its end).
std::int64_t ComputeRankPosition(std::string_view rankingBytes, std::int16_t total);

// The number of the first ranking entry whose score is -1 (or the number of
// entries plus one when none is).
std::int64_t LoadRanking(std::string_view rankingBytes);

// Highest first.
std::vector<std::int16_t> SortedDescending(std::vector<std::int16_t> scores);

// The ranking of the scores in their order: each line the position
// right-aligned in two characters, a space, the score and CR LF.
std::string RankingBytes(const std::vector<std::int16_t>& scores);

}  // namespace mvz::testing::reference
