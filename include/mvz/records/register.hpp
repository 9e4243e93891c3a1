// The register MVZ.DAD, as the flow sees it: one line per candidate (total,
// name, the four section scores) and one end-marker line per completed test
// run, appended whole and never rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mvz/records/ranking.hpp"
#include "mvz/run_state.hpp"
#include "mvz/system/data_file_names.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records {

// The file and its lines.
using system::RegisterFileName;
// A candidate's name is stored with at most this many characters.
inline constexpr std::size_t CandidateNameLimit = 22;
// "total name logic/reasoning/memory/knowledge" and the line end.
std::string CandidateLineOf(const RunState& state);
// The end-marker line: `number` (the run's total, -1 by then), a space, six
// more spaces and the line end. A register starts as one such line of -1.
std::string EndMarkerLineOf(std::int16_t number);

// What making a new starting pair came to.
struct StartingPairOutcome {
  enum class Result {
    Made,          // both files, on the disk
    AlreadyThere,  // `name` is there already: nothing was written
    Failed,        // `name` (or "." for the folder) failed with `error`; nothing is left behind
  };
  Result result = Result::Made;
  std::string name;
  int error = 0;
};

// Makes the smallest starting pair in `folder` (an open folder, or
// AT_FDCWD): a register of one end-marker line and a ranking of one line
// with score -1. Each file is made only if neither is there, never through
// a link and never over another file, and with the folder flushed after
// them; on a failure whatever this made is removed again (while its name
// still stands for it), so that no half pair is left.
StartingPairOutcome CreateStartingPair(int folder);

// Whether the register is there to be used: at start-up for reading, and
// before each keyboard wait that leads to an append for appending, so that a
// register gone missing stops the run (run-time error 2) before the
// candidate types anything more. A register another holds a lease on is
// waited for in `busy` pauses.
enum class RegisterUse { Reading, Appending };
void CheckRegister(int dataDirectory, RegisterUse use, const system::Pause& busy = {});

// A line written whole at the end of the register, on its way to the disk:
// the run reads on meanwhile, and waits for the disk only when it must.
class PendingAppend {
 public:
  PendingAppend(system::FileHandle file, int folder, off_t written);
  PendingAppend(PendingAppend&& other) noexcept;
  PendingAppend& operator=(PendingAppend&&) = delete;
  // Without Finish (the run is ending another way) the disk is still
  // waited for, and a line that cannot get there still taken back.
  ~PendingAppend();

  // Waits until the line is on the disk. One that cannot get there is taken
  // back, while it is still the end of the file, and the run ends with
  // run-time error 101.
  void Finish();

  // For a run that ends early another way: waits for the disk as Finish
  // does, without an error of its own. True when the line is on the disk
  // (the result is recorded), false when it was taken back.
  [[nodiscard]] bool KeptOnTheDisk();

  // The register the line went to, open for reading and writing until the
  // append is finished.
  [[nodiscard]] int Descriptor() const { return register_.Get(); }

 private:
  // 0 when the line is on the disk; else the flush's error, the line taken
  // back.
  int Settle();

  system::FileHandle register_;
  int folder_;
  off_t written_;
  bool pending_ = true;
  bool kept_ = false;  // on the disk, once no longer pending
};

// Appends the candidate line to the file that is the register at that
// moment (a register saved by an editor meanwhile keeps every line), whole,
// without waiting for any lock but the rebuild's, and that only to cut the
// register at a DOS end mark (`busy` pausing while another run holds it);
// it is on the disk once the append is finished. In a folder on a share
// that other machines write, the line goes in under the lock between
// machines instead, at the end the server has, and is on the disk before
// the lock goes. A short wait for another's line to end, or for a register
// another holds a lease on, is spent in `busy` too. The rebuild's lock is
// waited for `patienceMs` at most (the run's patience).
PendingAppend AppendCandidate(int dataDirectory, std::string_view line, const BusyWait& busy = {},
                              int patienceMs = LockPatienceMs);

}  // namespace mvz::records
