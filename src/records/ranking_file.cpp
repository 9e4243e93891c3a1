#include "records/ranking_file.hpp"

#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/ranking_place.hpp"
#include "records/ranking_summary.hpp"
#include "records/text_file_reader.hpp"

namespace mvz::records {

// Neither reader keeps the scores it reads: nothing uses them afterwards, and
// a damaged position then cannot point outside anything.

namespace {

// The score of the next ranking line, with the line skipped. The rank
// position takes the one character after the position as its separator; the
// count leaves the separator to the number reader. Only damaged lines tell
// the two apart.
std::int16_t NextScore(TextFileReader& ranking, bool takeSeparator) {
  if (auto usual = ranking.TakeRankingScore()) return *usual;
  ranking.ReadInteger();  // the position, not needed
  if (takeSeparator) ranking.SkipCharacter();
  const std::int16_t score = ranking.ReadInteger();
  ranking.SkipLine();
  return score;
}

}  // namespace

std::int64_t ComputeRankPosition(int rankingFd, std::int16_t total, const StopCheck& stop) {
  return SummarizeRanking(rankingFd, total, RankingNeeds::RankPosition, ScanOptions::ForThisMachine(stop))
      .rankPosition;
}

std::int64_t LoadRanking(const DataFilePlace& place, const StopCheck& stop) {
  const system::FileHandle file = OpenRankingAt(place);
  return SummarizeRanking(file.Get(), 0, RankingNeeds::CandidateCount, ScanOptions::ForThisMachine(stop))
      .candidateCount;
}

std::int64_t SequentialRankPosition(int rankingFd, std::int16_t total) {
  std::int64_t position = 1;
  TextFileReader ranking(rankingFd, RankingFileName);
  // A damaged ranking without a -1 line ends at its end.
  while (!ranking.SeekEnd()) {
    if (NextScore(ranking, /*takeSeparator=*/true) < total) break;
    ++position;  // equal totals rank ahead of the newcomer
  }
  return position;
}

std::int64_t SequentialCandidateCount(int rankingFd) {
  TextFileReader ranking(rankingFd, RankingFileName);
  std::int64_t count = 1;
  // A damaged ranking without a -1 line ends at its end.
  while (!ranking.SeekEnd()) {
    if (NextScore(ranking, /*takeSeparator=*/false) == -1) break;
    ++count;
  }
  return count;
}

}  // namespace mvz::records
