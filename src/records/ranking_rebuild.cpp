// What a finished test does to the records after its result screen: the
// end marker, then the new ranking.
#include <fcntl.h>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/system/cached_pages.hpp"
#include "mvz/system/file_system_kind.hpp"
#include "mvz/system/run_error.hpp"
#include "records/data_files.hpp"
#include "records/machines_lock.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking_state.hpp"
#include "records/rebuild_lock.hpp"
#include "records/register_append.hpp"

namespace mvz::records {
namespace {

// On a share that other machines write, the end marker and the whole
// rebuild are made under the lock between machines, which is waited for
// (it goes stale in the end): the end marker is appended at the end the
// server has and is on the disk before the register is read again, afresh,
// for the new ranking.
void AppendAndRebuildBetweenMachines(Ranking::State& state, std::string_view endMarkerLine, const BusyWait& busy,
                                     const StopCheck& stop) {
  const int folder = state.dataDirectory;
  const MachinesLock lock(folder, busy);
  StartRegisterAppend(OpenRegisterAsTheServerHasIt(folder, O_RDWR), folder, endMarkerLine, busy, state.lockPatienceMs)
      .Finish();
  const system::FileHandle current = OpenRegisterAsTheServerHasIt(folder, O_RDONLY);
  engine::Engine& engine = state.Engine();
  const engine::RegisterCounts counts = engine.CountRegister({current.Get(), folder, RegisterFileName}, stop, [] {});
  WriteNewRanking(engine, counts, state.place, folder, stop);
}

}  // namespace

RebuildOutcome AppendEndMarkerAndRebuildRanking(Ranking& ranking, std::string_view endMarkerLine,
                                                const BusyWait& busy, const StopCheck& stop) {
  Ranking::State& state = StateOf(ranking);
  const int folder = state.dataDirectory;
  if (system::FileSystemKindOfFolder(folder).sharing != system::Sharing::ThisMachine) {
    AppendAndRebuildBetweenMachines(state, endMarkerLine, busy, stop);
    state.engine.reset();
    return RebuildOutcome::Rebuilt;
  }
  {
    PendingAppend marker =
        StartRegisterAppend(
        OpenDataFile(folder, RegisterFileName, O_RDWR, ErrorCode::DiskRead, SourcePlace::Here(), busy), folder,
        endMarkerLine, busy, state.lockPatienceMs);
    // The end marker is on its way to the disk whatever happens at the lock
    // file: a failure there is said only once the marker is there.
    const RebuildLock lock = [&] {
      try {
        return RebuildLock(folder, system::StatusOf({marker.Descriptor(), folder, RegisterFileName}), busy,
                           state.lockPatienceMs);
      } catch (const RunError&) {
        marker.Finish();
        throw;
      }
    }();
    if (!lock.Held()) {
      marker.Finish();
      return lock.State() == LockState::Untrusted ? RebuildOutcome::LeftForAnUnusableLockFile
                                                  : RebuildOutcome::LeftForTheNextTest;
    }
    // The register as it is by now, whoever appended or replaced it
    // meanwhile, counted while the end marker goes to the disk: no new
    // ranking without it. Counted per value, the totals are already sorted:
    // the new ranking is written from the counts.
    const system::FileHandle current = OpenDataFile(folder, RegisterFileName, O_RDONLY);
    engine::Engine& engine = state.Engine();
    const engine::RegisterCounts counts =
        engine.CountRegister({current.Get(), folder, RegisterFileName}, stop, [&marker] { marker.Finish(); });
    RemoveLeftoverRankings(state.place);
    // The old ranking's cached pages are dropped while the new one is
    // written: its blocks, freed once it is replaced and let go at the exit,
    // are then freed sooner.
    const int old = state.startUpFile.Get();
    WriteNewRanking(engine, counts, state.place, folder, stop, [old] { system::DropCachedPages(old); });
  }
  // Nothing of it is kept past the last pass of the run.
  state.engine.reset();
  return RebuildOutcome::Rebuilt;
}

}  // namespace mvz::records
