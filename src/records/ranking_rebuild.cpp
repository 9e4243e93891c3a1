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
    const system::FileHandle register_ = OpenDataFile(folder, RegisterFileName, O_RDWR);
    const system::NamedFile appended{register_.Get(), folder, RegisterFileName};
    AppendRegisterLine(appended, endMarkerLine);
    const RebuildLock lock(folder, system::StatusOf(appended), busy);
    if (!lock.Held()) return RebuildOutcome::LeftForTheNextTest;
    // The register as it is by now, whoever appended or replaced it
    // meanwhile. Counted per value, the totals are already sorted: the new
    // ranking is written from the counts.
    const system::FileHandle current = OpenDataFile(folder, RegisterFileName, O_RDONLY);
    engine::Engine& engine = state.Engine();
    const engine::RegisterCounts counts = engine.CountRegister({current.Get(), folder, RegisterFileName}, stop);
    WriteNewRanking(engine, counts, state.place, folder, stop);
  }
  // Nothing of it is kept past the last pass of the run.
  state.engine.reset();
  return RebuildOutcome::Rebuilt;
}

}  // namespace mvz::records
