#include "records/ranking_rebuild.hpp"

#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/ranking_output.hpp"
#include "records/register_append.hpp"
#include "records/register_counts.hpp"

namespace mvz::records {

RebuildOutcome AppendEndMarkerAndRebuildRanking(int dataDirectory, const DataFilePlace& ranking,
                                                std::string_view endMarkerLine, const BusyWait& busy,
                                                const StopCheck& stop) {
  const system::FileHandle register_ = OpenDataFile(dataDirectory, RegisterFileName, O_RDWR);
  AppendRegisterLine(register_.Get(), endMarkerLine);
  const RebuildLock lock(dataDirectory, StatusOf(register_.Get()), busy);
  if (!lock.Held()) return RebuildOutcome::LeftForTheNextTest;
  // Counted per value, the totals are already sorted: the new ranking is
  // written from the counts.
  const RegisterCounts counts = LoadRegisterCounts(dataDirectory, stop);
  WriteRankingFromCounts(ranking, dataDirectory, counts, OutputOptions::ForThisMachine(stop));
  return RebuildOutcome::Rebuilt;
}

}  // namespace mvz::records
