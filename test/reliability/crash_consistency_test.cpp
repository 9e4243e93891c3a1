// Runs killed with SIGKILL at random moments while they write the register and
// the ranking: whatever moment the kill hits, both files stay whole, and the
// next run that completes leaves them consistent again.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "campaign_settings.hpp"
#include "candidate_model.hpp"
#include "data_directory.hpp"
#include "register_reading.hpp"
#include "spawned_run.hpp"

namespace mvz::reliability {
namespace {

constexpr auto RunTimeLimit = std::chrono::seconds(60);
constexpr std::size_t CalibrationRuns = 3;
constexpr std::size_t TimingsKept = 15;

// Where a kill left the files, told apart by their contents.
enum class Phase { NothingWritten, CandidateLineOnly, MarkerWritten, RankingReplaced, FinishedFirst };
constexpr int PhaseCount = 5;
constexpr const char* PhaseNames[] = {"nothing written", "candidate line only",
                                      "end marker written, old ranking", "ranking replaced",
                                      "run had finished before the kill"};
// What the register held at the kill, for messages about the ranking.
constexpr const char* RegisterStates[] = {"unchanged", "with the candidate line",
                                          "with both lines", "with both lines", "with both lines"};

struct Tally {
  std::uint64_t trials = 0;
  std::uint64_t phases[PhaseCount] = {};
  std::uint64_t temporaryLeftBehind = 0;  // kills that left a named new ranking (MVZ.SAI.*)
  std::uint64_t completedRuns = 0;
  std::uint64_t registerLinesChecked = 0;
  std::uint64_t rankingLinesChecked = 0;
  double windowStartMs = 0;  // the range the kill moments were drawn from, last
  double windowEndMs = 0;
  std::vector<std::string> faults;  // empty unless something went wrong
};

// The recent run times of completed runs, in this worker and under its load.
class RunTiming {
 public:
  void Note(const RunEnd& end) {
    Keep(durations_, end.duration);
    if (end.firstChange) Keep(firstChanges_, *end.firstChange);
  }
  // Kill moments are drawn from a little before the first register write to
  // a little before the end of a run: the stretch where the files are
  // written and replaced. What comes before it only reads.
  [[nodiscard]] std::pair<Clock::duration, Clock::duration> Window() const {
    return {Median(firstChanges_) * 4 / 5, Median(durations_) * 19 / 20};
  }

 private:
  static void Keep(std::vector<Clock::duration>& times, Clock::duration time) {
    times.push_back(time);
    if (times.size() > TimingsKept) times.erase(times.begin());
  }
  static Clock::duration Median(std::vector<Clock::duration> times) {
    if (times.empty()) return {};
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    return times[times.size() / 2];
  }
  std::vector<Clock::duration> durations_;
  std::vector<Clock::duration> firstChanges_;
};

// Each series draws from its own engine, all fixed by the one seed.
std::mt19937_64 EngineFor(std::uint64_t seed, std::uint64_t series) {
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(series)};
  return std::mt19937_64(sequence);
}

std::uint64_t LinesIn(const std::string& file) {
  return static_cast<std::uint64_t>(std::count(file.begin(), file.end(), '\n'));
}

// fsync and rename are only tried for real on a disk, not in memory.
bool OnADisk(const std::filesystem::path& folder) {
  struct statfs system {};
  if (statfs(folder.c_str(), &system) != 0) return false;
  // The magic numbers have 32 bits; f_type is a signed int on 32-bit systems.
  const auto type = static_cast<std::uint32_t>(system.f_type);
  return type != TMPFS_MAGIC && type != RAMFS_MAGIC;
}

double Milliseconds(Clock::duration time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

// One directory, one run at a time: each trial kills a run, checks what it
// left, then completes a run and checks that the files agree again.
class TrialSeries {
 public:
  TrialSeries(std::uint64_t seed, std::uint64_t worker) : random_(EngineFor(seed, worker)), worker_(worker) {
    std::filesystem::create_directory(data_.Path() / "logs");
    printer_ = "MVZ_PRINTER=" + (data_.Path() / "logs" / "printer").string();
  }

  void Run(std::uint64_t trials) {
    for (std::size_t i = 0; i < CalibrationRuns && tally_.faults.empty(); ++i) CompleteRun("AQUECE", i);
    for (std::uint64_t i = 0; i < trials && tally_.faults.empty(); ++i) {
      KillRun(i);
      if (tally_.faults.empty()) CompleteRun("DEPOIS", i);
    }
    if (tally_.faults.empty()) CheckWholeRegister();
  }

  [[nodiscard]] const Tally& Result() const { return tally_; }

 private:
  [[nodiscard]] std::string NameOf(const char* kind, std::uint64_t number) const {
    return std::string(kind) + ' ' + std::to_string(worker_) + '/' + std::to_string(number);
  }

  void Fault(const std::string& what) { tally_.faults.push_back(what); }

  std::filesystem::path Output() const { return data_.Path() / "logs" / "run"; }

  // The ranking the last rebuild must have written.
  [[nodiscard]] std::string ExpectedRanking() const { return RankingOf(totals_, markers_ - 1); }

  void Appended(const Candidate& candidate) {
    expectedLines_.push_back(candidate.RegisterLine());
    totals_.push_back(candidate.Total());
  }

  void KillRun(std::uint64_t number) {
    const Candidate candidate = VariedCandidate(NameOf("MORTO", number), random_());
    const auto [start, end] = timing_.Window();
    std::uniform_int_distribution<Clock::rep> moment(start.count(), std::max(start, end).count());
    tally_.windowStartMs = Milliseconds(start);
    tally_.windowEndMs = Milliseconds(end);
    const std::string registerBefore = register_;
    const std::string rankingBefore = data_.Read("MVZ.SAI");

    RunEnd ended;
    {
      SpawnedRun run(data_.Path(), candidate.Script(), Output(), {printer_});
      run.KillAt(run.Started() + Clock::duration(moment(random_)));
      ended = run.Wait(RunTimeLimit);
    }
    ++tally_.trials;
    const bool killed = ended.signal == SIGKILL;
    if (!ended.ended || (!killed && ended.exitStatus != 0)) {
      return Fault(candidate.name + ": neither killed nor a normal end (status " +
                   std::to_string(ended.exitStatus) + ", signal " + std::to_string(ended.signal) +
                   "): " + TailOf(Output()));
    }

    // The register may only have gained this run's lines, whole and in order.
    const std::string registerAfter = data_.Read("MVZ.DAD");
    const std::string candidateLine = candidate.RegisterLine();
    Phase phase = Phase::NothingWritten;
    if (registerAfter == registerBefore) {
      phase = Phase::NothingWritten;
    } else if (registerAfter == registerBefore + candidateLine) {
      phase = Phase::CandidateLineOnly;
      Appended(candidate);
    } else if (registerAfter == registerBefore + candidateLine + std::string(EndMarkerLine)) {
      phase = Phase::MarkerWritten;
      Appended(candidate);
      ++markers_;
    } else {
      const std::string added = registerAfter.starts_with(registerBefore)
                                    ? Visible(registerAfter.substr(registerBefore.size()))
                                    : "(earlier lines changed)\n" + Visible(registerAfter);
      return Fault(candidate.name + ": the register gained other than its whole lines:\n" + added);
    }
    register_ = registerAfter;
    tally_.registerLinesChecked += LinesIn(registerAfter);  // the file, compared whole

    // The ranking is the one before the trial or, once the marker is on
    // the register, the one rebuilt from it: never a part of either.
    const std::string rankingAfter = data_.Read("MVZ.SAI");
    if (phase == Phase::MarkerWritten && rankingAfter == ExpectedRanking()) {
      phase = killed ? Phase::RankingReplaced : Phase::FinishedFirst;
    } else if (rankingAfter != rankingBefore) {
      return Fault(candidate.name + ", register " + RegisterStates[static_cast<int>(phase)] +
                   ": the ranking is neither the old one nor the rebuilt one:\n" + Visible(rankingAfter));
    }
    if (!killed && phase != Phase::FinishedFirst) {
      return Fault(candidate.name + ": exited 0 without its rebuilt ranking in place");
    }
    tally_.rankingLinesChecked += LinesIn(rankingAfter);
    ++tally_.phases[static_cast<int>(phase)];
    if (!data_.HoldsATemporaryRanking()) return;
    if (!killed) return Fault(candidate.name + ": exited 0 and left a new ranking (MVZ.SAI.*) behind");
    ++tally_.temporaryLeftBehind;  // allowed: a kill between its link and its rename
    RemoveTemporaryRankings();     // so that the next check sees only what the next run leaves
  }

  void RemoveTemporaryRankings() {
    for (const auto& entry : std::filesystem::directory_iterator(data_.Path())) {
      if (entry.path().filename().string().starts_with("MVZ.SAI.")) std::filesystem::remove(entry.path());
    }
  }

  void CompleteRun(const char* kind, std::uint64_t number) {
    const Candidate candidate = VariedCandidate(NameOf(kind, number), random_());
    RunEnd ended;
    {
      SpawnedRun run(data_.Path(), candidate.Script(), Output(), {printer_});
      ended = run.Wait(RunTimeLimit, SpawnedRun::Watched{data_.Path() / "MVZ.DAD", register_.size()});
    }
    if (!ended.ended || ended.exitStatus != 0) {
      return Fault(candidate.name + ": a run after a kill did not complete (status " +
                   std::to_string(ended.exitStatus) + ", signal " + std::to_string(ended.signal) +
                   "): " + TailOf(Output()));
    }
    timing_.Note(ended);
    ++tally_.completedRuns;

    const std::string expectedRegister = register_ + candidate.RegisterLine() + std::string(EndMarkerLine);
    Appended(candidate);
    ++markers_;
    register_ = data_.Read("MVZ.DAD");
    if (register_ != expectedRegister) {
      return Fault(candidate.name + ": the register after a completed run is\n" + Visible(register_));
    }
    const std::string ranking = data_.Read("MVZ.SAI");
    if (ranking != ExpectedRanking()) {
      return Fault(candidate.name + ": the ranking after a completed run is\n" + Visible(ranking) +
                   "expected\n" + Visible(ExpectedRanking()));
    }
    if (data_.HoldsATemporaryRanking()) Fault(candidate.name + ": a completed run left a new ranking (MVZ.SAI.*)");
    tally_.registerLinesChecked += LinesIn(register_);
    tally_.rankingLinesChecked += LinesIn(ranking);
  }

  // Read afresh line by line, as an independent look at the whole history.
  void CheckWholeRegister() {
    const RegisterReading reading = ReadRegister(data_.Read("MVZ.DAD"), expectedLines_);
    for (const auto& fault : reading.faults) Fault(fault);
    if (reading.markers != markers_) Fault("end markers: " + std::to_string(reading.markers));
    for (const auto& [line, times] : reading.timesSeen) {
      if (times != 1) Fault(std::to_string(times) + " times: " + Visible(line));
    }
    tally_.registerLinesChecked += reading.lines;
  }

  testing::DataDirectory data_;  // on the real disk, so fsync and rename are real
  std::mt19937_64 random_;
  std::uint64_t worker_;
  std::string printer_;
  RunTiming timing_;
  Tally tally_;
  std::string register_{testing::StartingRegister};  // as last checked
  std::vector<std::string> expectedLines_;  // every candidate line on the register
  std::vector<int> totals_;                 // their totals
  std::size_t markers_ = 1;                 // end markers on the register, the first included
};

TEST(CrashConsistency, KilledRunsLeaveWholeFilesAndTheNextRunMakesThemAgree) {
  const std::uint64_t seed = SettingOr("MVZ_CRASH_SEED", std::random_device()());
  const std::uint64_t trials = SettingOr("MVZ_CRASH_TRIALS", 500);
  // Independent series in folders of their own share the work between cores.
  const std::uint64_t workers = std::max<std::uint64_t>(1, SettingOr("MVZ_CRASH_WORKERS", 4));
  std::printf("crash consistency: seed %llu (MVZ_CRASH_SEED=%llu repeats it), %llu trials\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(trials));
  RecordProperty("seed", std::to_string(seed));
  if (!OnADisk(std::filesystem::temp_directory_path())) {
    std::printf("crash consistency: the temporary folder is in memory; set TMPDIR to one on a disk\n");
  }

  std::vector<Tally> tallies(workers);
  {
    std::vector<std::jthread> threads;
    for (std::uint64_t worker = 0; worker < workers; ++worker) {
      const std::uint64_t share = trials / workers + (worker < trials % workers ? 1 : 0);
      threads.emplace_back([&tallies, seed, worker, share] {
        try {
          TrialSeries series(seed, worker);
          series.Run(share);
          tallies[worker] = series.Result();
        } catch (const std::exception& error) {
          tallies[worker].faults.emplace_back(error.what());
        }
      });
    }
  }

  Tally all;
  for (const Tally& tally : tallies) {
    for (const auto& fault : tally.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
    all.trials += tally.trials;
    for (int phase = 0; phase < PhaseCount; ++phase) all.phases[phase] += tally.phases[phase];
    all.temporaryLeftBehind += tally.temporaryLeftBehind;
    all.completedRuns += tally.completedRuns;
    all.registerLinesChecked += tally.registerLinesChecked;
    all.rankingLinesChecked += tally.rankingLinesChecked;
  }
  EXPECT_EQ(all.trials, trials);
  std::printf("crash consistency: %llu kill trials, kill moments drawn from %.1f to %.1f ms after "
              "the start; %llu completed runs checked after them\n",
              static_cast<unsigned long long>(all.trials), tallies[0].windowStartMs,
              tallies[0].windowEndMs, static_cast<unsigned long long>(all.completedRuns));
  for (int phase = 0; phase < PhaseCount; ++phase) {
    std::printf("  %-34s %llu\n", PhaseNames[phase], static_cast<unsigned long long>(all.phases[phase]));
  }
  std::printf("  a named new ranking left behind by %llu kills; %llu register and %llu ranking lines checked\n",
              static_cast<unsigned long long>(all.temporaryLeftBehind),
              static_cast<unsigned long long>(all.registerLinesChecked),
              static_cast<unsigned long long>(all.rankingLinesChecked));
}

}  // namespace
}  // namespace mvz::reliability
