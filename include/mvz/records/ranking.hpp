// The ranking MVZ.SAI, as the flow sees it: found when the run begins, read
// for the candidate's rank position and the count of candidates, and rebuilt
// from the register once the test is over. A Ranking holds what the records
// keep of it from start-up to the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/system/data_file_names.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records {

using system::StopCheck;

using system::RankingFileName;
// A ranking starts as this one line: position 1, score -1.
inline constexpr std::string_view StartingRankingLine = " 1 -1\r\n";

// At start-up: MVZ.SAI in `dataDirectory` (an open folder or AT_FDCWD), or
// the file the candidate's own link there points to, looked up once, opened
// for the rank position and remembered as the place the count and the
// rebuild go to, whatever MVZ.SAI is made to stand for later. Another user's
// link is run-time error 5, a missing ranking 2.
// How long a rebuild waits for a lock that another holds before it leaves
// the ranking to the next test: far longer than any rebuild takes.
inline constexpr int LockPatienceMs = 3000;

class Ranking {
 public:
  explicit Ranking(int dataDirectory);
  Ranking(Ranking&&) noexcept;
  Ranking& operator=(Ranking&&) noexcept;
  ~Ranking();

  [[nodiscard]] int DataDirectory() const;
  // How long the rebuild waits for a lock another run holds (LockPatienceMs
  // unless set).
  void SetLockPatience(int patienceMs);
  [[nodiscard]] int LockPatience() const;

  struct State;  // the records' own

 private:
  friend State& StateOf(Ranking& ranking);
  friend const State& StateOf(const Ranking& ranking);
  std::unique_ptr<State> state_;
};

// Before the first section: ends the run with run-time error 5, and a line
// for standard error that names what is missing and how to mend it, unless
// this user can append to the register and replace the ranking found at
// start-up (folder_check.cpp tells what that takes). A register another
// holds a lease on is waited for in `busy` pauses.
void CheckFolderCanRecord(const Ranking& ranking, const system::Pause& busy = {});

// Once the test has begun: where the register or the ranking is long enough
// to be read by several threads, those threads start now, in the
// background, with their buffers, and then sleep until the passes after the
// test need them. In a small folder nothing starts.
void PrepareToRecord(Ranking& ranking);

// Every file the run knows as its register or its ranking: those it opened
// and those the names stand for now, for the printer to be kept apart from.
std::vector<system::FileIdentity> DataFileIdentities(const Ranking& ranking);

// After the name: 1 plus the number of leading ranking lines whose score is
// at least `total`, read through the handle opened at start-up, which still
// shows the ranking as it was when the run began. The count of candidates is
// read in the same pass. `stop` is asked now and then during long passes;
// `alongside`, if given, is done by the calling thread first, while other
// threads begin the pass, and its failure ends the run before the pass's.
std::int64_t ComputeRankPosition(Ranking& ranking, std::int16_t total, const StopCheck& stop = {},
                                 const std::function<void()>& alongside = {});

// The candidates so far, from the ranking as it stands now at its place: the
// number of the first line whose score is -1 (or, if none has, the number of
// entries plus one). A ranking gone missing is run-time error 2, a malformed
// one 106. While the ranking there is still the file the count was last read
// from (the same file, size and time of change), that count is the answer,
// and nothing is read again.
std::int64_t LoadRanking(Ranking& ranking, const StopCheck& stop = {});

// Called while another run holds the rebuild's lock, before it is tried
// again: waits `pauseMs` milliseconds (the caller shows why, and may end the
// run from there on a key or a signal).
using BusyWait = std::function<void(int pauseMs)>;

enum class RebuildOutcome {
  Rebuilt,
  LeftForTheNextTest,  // the lock was not to be had: the next rebuild counts this test
  // What stands at the lock file's name cannot serve as one (see
  // UnusableLockFileNote): the next rebuild that has a lock counts this test.
  LeftForAnUnusableLockFile,
};

// What stands at MVZ.LCK in `dataDirectory` that cannot serve as the
// ranking's lock file, why, and who may really remove it (the kernel's rule:
// a sticky folder lets only the file's owner, the folder's and root), for
// standard error.
std::string UnusableLockFileNote(int dataDirectory);

// After the result screen: appends `endMarkerLine` to the file that is the
// register at that moment, with no lock, so the result is recorded whatever
// locks others hold. Then, under the rebuild's lock (`busy` pausing while
// another run holds it), counts the register's totals as they are by then
// and replaces the ranking at its place with them, highest first: at every
// moment the folder holds the old ranking or the new one, whole. On a share
// that other machines write, the end marker and the whole rebuild are made
// under the lock between machines instead, which is waited for as long as
// another holds it (`busy`), so the ranking is always rebuilt.
RebuildOutcome AppendEndMarkerAndRebuildRanking(Ranking& ranking, std::string_view endMarkerLine,
                                                const BusyWait& busy = {}, const StopCheck& stop = {});

}  // namespace mvz::records
