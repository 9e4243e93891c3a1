#include "records/ranking_rebuild.hpp"

#include "records/ranking_output.hpp"
#include "records/register_append.hpp"
#include "records/register_counts.hpp"
#include "records/register_lock.hpp"

namespace mvz::records {

void AppendEndMarkerAndRebuildRanking(int dataDirectory, std::string_view endMarkerLine, const BusyWait& busy) {
  const RegisterLock lock(dataDirectory, busy);
  AppendRegisterLine(lock.Fd(), endMarkerLine);
  // Counted per value, the totals are already sorted: the new ranking is
  // written from the counts.
  const RegisterCounts counts = LoadRegisterCounts(dataDirectory);
  WriteRankingFromCounts(dataDirectory, counts, OutputOptions::ForThisMachine());
}

}  // namespace mvz::records
