#include "records/ranking_rebuild.hpp"

#include <cstdint>

#include "mvz/run_state.hpp"
#include "records/ranking_file.hpp"
#include "records/register_append.hpp"
#include "records/register_file.hpp"
#include "records/register_lock.hpp"

namespace mvz::records {

void AppendEndMarkerAndRebuildRanking(int dataDirectory, std::string_view endMarkerLine, const BusyWait& busy) {
  const RegisterLock lock(dataDirectory, busy);
  AppendRegisterLine(lock.Fd(), endMarkerLine);
  ScoreArray scores;
  std::int64_t registerCount = 0;
  LoadRegisterTotals(dataDirectory, scores, registerCount);
  SortDescending(scores, registerCount);
  WriteRanking(dataDirectory, scores, registerCount);
}

}  // namespace mvz::records
