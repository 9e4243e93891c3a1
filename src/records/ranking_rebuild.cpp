// What a finished test does to the records after its result screen: the
// end marker, then the new ranking.
#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking.hpp"
#include "records/ranking_state.hpp"
#include "records/rebuild_lock.hpp"
#include "records/register.hpp"
#include "records/register_append.hpp"

namespace mvz::records {

RebuildOutcome AppendEndMarkerAndRebuildRanking(Ranking& ranking, std::string_view endMarkerLine,
                                                const BusyWait& busy, const StopCheck& stop) {
  Ranking::State& state = StateOf(ranking);
  const int folder = state.dataDirectory;
  {
    PendingAppend marker =
        StartRegisterAppend(
        OpenDataFile(folder, RegisterFileName, O_RDWR, ErrorCode::DiskRead, SourcePlace::Here(), busy), folder,
        endMarkerLine, busy);
    const RebuildLock lock(folder, system::StatusOf({marker.Descriptor(), folder, RegisterFileName}), busy,
                           state.lockPatienceMs);
    if (!lock.Held()) {
      marker.Finish();
      return RebuildOutcome::LeftForTheNextTest;
    }
    // The register as it is by now, whoever appended or replaced it
    // meanwhile, counted while the end marker goes to the disk: no new
    // ranking without it. Counted per value, the totals are already sorted:
    // the new ranking is written from the counts.
    const system::FileHandle current = OpenDataFile(folder, RegisterFileName, O_RDONLY);
    engine::Engine& engine = state.Engine();
    const engine::RegisterCounts counts =
        engine.CountRegister({current.Get(), folder, RegisterFileName}, stop, [&marker] { marker.Finish(); });
    WriteNewRanking(engine, counts, state.place, folder, stop);
  }
  // Nothing of it is kept past the last pass of the run.
  state.engine.reset();
  return RebuildOutcome::Rebuilt;
}

}  // namespace mvz::records
