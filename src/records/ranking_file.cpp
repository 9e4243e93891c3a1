#include "records/ranking_file.hpp"

#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/text_file_reader.hpp"

namespace mvz::records {

void LoadRanking(RunState& state) {
  FileHandle file = OpenDataFile(state.dataDirectory, RankingFileName, O_RDONLY);
  TextFileReader ranking(file.Get(), RankingFileName);
  state.candidateCount = 1;
  // A damaged ranking without a -1 line ends at its end.
  while (!ranking.SeekEnd()) {
    ranking.ReadInteger();  // the position, not needed for the count
    const std::int16_t score = ranking.ReadInteger();
    ranking.SkipLine();
    if (score == -1) break;
    ++state.candidateCount;
  }
}

}  // namespace mvz::records
