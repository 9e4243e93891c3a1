#include "records/ranking_file.hpp"

#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/text_file_reader.hpp"

namespace mvz::records {

// Neither reader keeps the scores it reads: nothing uses them afterwards, and
// a damaged position then cannot point outside anything.

void ComputeRankPosition(RunState& state, terminal::Console& console) {
  console.WriteLine();
  const std::int16_t placed = state.totalScore;
  state.rankPosition = 1;
  TextFileReader ranking(state.RankingFile.Get(), RankingFileName);
  // A damaged ranking without a -1 line ends at its end.
  while (!ranking.SeekEnd()) {
    std::int16_t score = 0;
    if (auto usual = ranking.TakeRankingScore()) {
      score = *usual;
    } else {
      ranking.ReadInteger();    // the position
      ranking.SkipCharacter();  // the space after it
      score = ranking.ReadInteger();
      ranking.SkipLine();
    }
    if (score < placed) break;
    ++state.rankPosition;  // equal totals rank ahead of the newcomer
  }
}

void LoadRanking(RunState& state) {
  FileHandle file = OpenDataFile(state.dataDirectory, RankingFileName, O_RDONLY);
  TextFileReader ranking(file.Get(), RankingFileName);
  state.candidateCount = 1;
  // A damaged ranking without a -1 line ends at its end.
  while (!ranking.SeekEnd()) {
    std::int16_t score = 0;
    if (auto usual = ranking.TakeRankingScore()) {
      score = *usual;
    } else {
      ranking.ReadInteger();  // the position, not needed for the count
      score = ranking.ReadInteger();
      ranking.SkipLine();
    }
    if (score == -1) break;
    ++state.candidateCount;
  }
}

}  // namespace mvz::records
