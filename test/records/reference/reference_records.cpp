/*
 * Walks the register's and the ranking's text one number at a time, as a plain model to hold other
 * readers against. Each loading function builds a NumberReader over the whole bytes and alternates
 * reading a number with skipping the rest of its line. Position and line count advance together,
 * so a malformed word is reported with the line it stands on.
 */
#include "reference_records.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/malformed_number.hpp"
#include "mvz/system/end_of_text.hpp"
#include "mvz/system/number_syntax.hpp"

namespace mvz::testing::reference {

// Without an end mark, find gives npos and substr keeps everything.
NumberReader::NumberReader(std::string_view bytes, std::string_view fileName)
    : data_(bytes.substr(0, bytes.find(system::EndOfTextMark))), fileName_(fileName) {}

void NumberReader::Take() {
  if (data_[at_] == '\n') ++line_;
  ++at_;
}

std::int16_t NumberReader::ReadInteger() {
  while (!AtEnd() && system::IsSeparator(data_[at_])) Take();
  if (AtEnd()) return 0;
  const std::size_t start = at_;
  while (!AtEnd() && !system::IsSeparator(data_[at_])) ++at_;
  const std::string_view word = std::string_view(data_).substr(start, at_ - start);
  if (const auto number = system::ParseNumberWord(word)) return *number;
  throw records::engine::MalformedNumberError(fileName_, word, line_);
}

void NumberReader::SkipCharacter() {
  if (!AtEnd()) Take();
}

void NumberReader::SkipLine() {
  while (!AtEnd() && data_[at_] != '\n') Take();
  // Takes the line feed itself; a last line without one leaves nothing to take.
  SkipCharacter();
}

bool NumberReader::SeekEnd() {
  while (!AtEnd() && system::IsSeparator(data_[at_])) Take();
  return AtEnd();
}

std::string BytesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::int16_t> LoadRegisterTotals(std::string_view registerBytes) {
  NumberReader reader(registerBytes, "MVZ.DAD");
  std::vector<std::int16_t> totals;
  std::int16_t total = reader.ReadInteger();
  reader.SkipLine();
  // A total is stored only once data is known to follow its line, so first numbers -1, 0, -1 give
  // {-1, 0}. AtEnd skips no blanks: an empty line after the last one counts as data.
  while (!reader.AtEnd()) {
    totals.push_back(total);
    total = reader.ReadInteger();
    reader.SkipLine();
  }
  return totals;
}

std::int64_t ComputeRankPosition(std::string_view rankingBytes, std::int16_t total) {
  NumberReader ranking(rankingBytes, "MVZ.SAI");
  std::int64_t position = 1;
  while (!ranking.SeekEnd()) {
    ranking.ReadInteger();  // the position
    ranking.SkipCharacter();  // the separator after it
    const std::int16_t score = ranking.ReadInteger();
    ranking.SkipLine();
    // Equal scores rank ahead: with 80, 40, -1, a total of 40 gets position 3. Lines after the
    // break are never parsed, so a malformed number there raises no error.
    if (score < total) break;
    ++position;
  }
  return position;
}

std::int64_t LoadRanking(std::string_view rankingBytes) {
  NumberReader ranking(rankingBytes, "MVZ.SAI");
  std::int64_t count = 1;
  while (!ranking.SeekEnd()) {
    ranking.ReadInteger();  // the position
    const std::int16_t score = ranking.ReadInteger();
    ranking.SkipLine();
    if (score == -1) break;
    ++count;
  }
  return count;
}

std::vector<std::int16_t> SortedDescending(std::vector<std::int16_t> scores) {
  std::stable_sort(scores.begin(), scores.end(), std::greater<>());
  return scores;
}

std::string RankingBytes(const std::vector<std::int16_t>& scores) {
  std::string bytes;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    char line[40];
    // Two is a minimum width: position 100 takes three characters.
    std::snprintf(line, sizeof line, "%2zu %d\r\n", i + 1, scores[i]);
    bytes += line;
  }
  return bytes;
}

}  // namespace mvz::testing::reference
