// The ranking written from a list of scores, in the list's order. The new
// ranking replaces the old one whole (NewRankingFile), so a failure or a
// power cut at any moment leaves either the old ranking or the new one.
#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string_view>

#include "records/new_ranking_file.hpp"
#include "records/ranking_file.hpp"

namespace mvz::records {
namespace {

constexpr std::size_t ChunkSize = 1 << 18;
constexpr std::size_t LongestLine = 32;  // two 64-bit numbers, a space, a line end

// The position as decimal text, counted up in place: the next line's
// position costs a digit or two, not a conversion.
class PositionText {
 public:
  PositionText() { digits_.back() = '0'; }
  void Next() {
    std::size_t at = digits_.size();
    while (at > first_ && digits_[at - 1] == '9') digits_[--at] = '0';
    if (at == first_) {
      digits_[--first_] = '1';
    } else {
      ++digits_[at - 1];
    }
  }
  [[nodiscard]] std::string_view Text() const { return {digits_.data() + first_, digits_.size() - first_}; }

 private:
  std::array<char, 20> digits_{};  // enough for any 64-bit count
  std::size_t first_ = digits_.size() - 1;
};

// Ranking lines gathered into chunks, so that a million lines cost a few
// hundred writes and no allocation.
class LineChunk {
 public:
  [[nodiscard]] bool Full() const { return used_ >= ChunkSize; }
  [[nodiscard]] std::string_view Bytes() const { return {bytes_.data(), used_}; }
  void Clear() { used_ = 0; }

  // " 1 95": the position right-aligned in two characters, wider from 100 on.
  void AddLine(std::string_view position, std::int16_t score) {
    // Through a local pointer: stores of chars could otherwise alias used_.
    char* out = bytes_.data() + used_;
    if (position.size() < 2) *out++ = ' ';
    for (const char c : position) *out++ = c;
    *out++ = ' ';
    out = std::to_chars(out, bytes_.data() + bytes_.size(), score).ptr;
    *out++ = '\r';
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - bytes_.data());
  }

 private:
  std::array<char, ChunkSize + LongestLine> bytes_{};
  std::size_t used_ = 0;
};

}  // namespace

void WriteRanking(const DataFilePlace& place, int dataDirectory, const ScoreArray& scores, std::int64_t n) {
  NewRankingFile ranking(place, dataDirectory);
  const auto count = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(scores.size()));
  auto lines = std::make_unique<LineChunk>();
  PositionText position;
  for (std::int64_t i = 0; i < count; ++i) {
    position.Next();
    lines->AddLine(position.Text(), scores[static_cast<std::size_t>(i)]);
    if (lines->Full()) {
      ranking.Append(lines->Bytes());
      lines->Clear();
    }
  }
  ranking.Append(lines->Bytes());
  ranking.ReplaceRanking();
}

}  // namespace mvz::records
