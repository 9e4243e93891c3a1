// Every system call of a whole test run that reaches the data files, the
// lock file or the printer, made to fail in turn through the platform
// library's seam: with EIO, with ENOSPC, and stopped short where a write or
// a read can be. Whatever fails, the register keeps its old lines and grows
// only by the candidate's line or by both of the run's lines, the ranking is
// the old one or the one the register implies (as the plain reference
// writer makes it), the failure is said with the system's reason, and no
// file of the run is left behind in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "answer_scripts.hpp"
#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "program_run.hpp"
#include "reference_records.hpp"
#include "scripted_console.hpp"

namespace mvz::testing {
namespace {

using system::CallKind;
using system::InjectedFailure;

// A folder that has seen a test before: one candidate, two end markers.
const std::string OldRegister = "-1       \r\n80 BETO 40/21/5/14\r\n-1       \r\n";
const std::string Candidate = "114 ANA SOUZA 48/39/7/20\r\n";
const std::string Marker = "-1       \r\n";

std::string RankingOf(std::string_view register_) {
  return reference::RankingBytes(reference::SortedDescending(reference::LoadRegisterTotals(register_)));
}

// The whole road, the report printed.
std::string Road() {
  Answers answers;
  answers.print = "S";
  return Typed(RoadOf(answers));
}

// A short patience: a lock that cannot be had is not waited for long.
constexpr int LockPatienceMs = 20;

struct Outcome {
  ProgramRun run;
  std::string register_;
  std::string ranking;
  std::vector<std::string> names;  // what the folder holds afterwards
};

Outcome RunIn(DataDirectory& dir) {
  Outcome outcome;
  outcome.run = RunWholeProgram(Road(), dir, {}, {}, LockPatienceMs);
  outcome.register_ = dir.Read("MVZ.DAD");
  outcome.ranking = dir.Read("MVZ.SAI");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    outcome.names.push_back(entry.path().filename().string());
  }
  std::sort(outcome.names.begin(), outcome.names.end());
  return outcome;
}

// What a run may leave in its folder: the two files, the printer file, and
// the lock file the rebuild keeps there for every later run.
bool Expected(const std::string& name) {
  static const std::set<std::string> kept{"MVZ.DAD", "MVZ.SAI", "LPT1", "MVZ.LCK"};
  return kept.contains(name);
}

void Prepare(DataDirectory& dir) {
  dir.Write("MVZ.DAD", OldRegister);
  dir.Write("MVZ.SAI", RankingOf(OldRegister));
}

// How the system looks to the run besides the failure: as it is, with a
// file system that makes no unnamed files (the new ranking is then made
// under a name of its own, and renamed into place), or without /proc (a
// file found is then opened again by its name, and only if the name still
// stands for it).
enum class Setting { AsItIs, NoUnnamedFiles, NoProc };

std::vector<PlannedFailure> SettingsCalls(Setting setting) {
  switch (setting) {
    case Setting::AsItIs: return {};
    case Setting::NoUnnamedFiles: return {{CallKind::UnnamedFile, 1, {EOPNOTSUPP}, true}};
    case Setting::NoProc: return {{CallKind::ProcFolder, 1, {ENOENT}, true}};
  }
  return {};
}

std::string SettingName(Setting setting) {
  switch (setting) {
    case Setting::AsItIs: return "AsItIs";
    case Setting::NoUnnamedFiles: return "NoUnnamedFiles";
    case Setting::NoProc: return "NoProc";
  }
  return "?";
}

// The run with nothing failed, as every case is held against.
struct CleanRun {
  std::array<std::uint64_t, system::CallKinds> calls{};
  std::string printed;
};

CleanRun RunClean(Setting setting) {
  DataDirectory dir;
  Prepare(dir);
  CleanRun clean;
  {
    FailureSchedule counting(SettingsCalls(setting));
    const Outcome outcome = RunIn(dir);
    // The setting is reached: the run asked for what it takes away.
    if (setting != Setting::AsItIs) {
      EXPECT_GT(counting.FailuresGiven(), 0u);
    }
    for (const std::string& name : outcome.names) EXPECT_TRUE(Expected(name)) << "left in the folder: " << name;
    for (int kind = 0; kind < system::CallKinds; ++kind) {
      clean.calls[static_cast<std::size_t>(kind)] = counting.Calls(static_cast<CallKind>(kind));
    }
    EXPECT_EQ(outcome.run.exitStatus, 0) << outcome.run.diagnostics;
    EXPECT_EQ(outcome.register_, OldRegister + Candidate + Marker);
    EXPECT_EQ(outcome.ranking, RankingOf(OldRegister + Candidate + Marker));
    clean.printed = outcome.run.printed;
  }
  EXPECT_FALSE(clean.printed.empty());
  return clean;
}

// Everything that must hold of a run, however it went.
void ExpectWhole(const Outcome& outcome, const CleanRun& clean, int reportedError) {
  const ProgramRun& run = outcome.run;
  const std::string both = OldRegister + Candidate + Marker;
  // The register: its old lines, then none, one or both of the run's.
  EXPECT_TRUE(outcome.register_ == OldRegister || outcome.register_ == OldRegister + Candidate ||
              outcome.register_ == both)
      << "register: " << outcome.register_;
  // The ranking: the old one, or the one the whole register implies.
  const std::string oldRanking = RankingOf(OldRegister);
  EXPECT_TRUE(outcome.ranking == oldRanking || (outcome.register_ == both && outcome.ranking == RankingOf(both)))
      << "ranking: " << outcome.ranking;
  // The report: what was printed is the beginning of the whole report.
  EXPECT_TRUE(clean.printed.starts_with(run.printed)) << "printed: " << run.printed;
  for (const std::string& name : outcome.names) EXPECT_TRUE(Expected(name)) << "left in the folder: " << name;
  if (run.exitStatus == 0) {
    // A run that ends well has recorded both lines; its ranking is new, or
    // it says what keeps the ranking from it.
    EXPECT_EQ(outcome.register_, both);
    EXPECT_EQ(run.printed, clean.printed);
    if (outcome.ranking != RankingOf(both)) {
      EXPECT_FALSE(run.diagnostics.empty());
    }
    return;
  }
  // A failure shows its run-time error, says the system's reason, and says
  // that the result is kept exactly when the candidate's line is there.
  std::array<char, 32> shown{};
  std::snprintf(shown.data(), shown.size(), "Runtime error %03d at ", run.exitStatus);
  EXPECT_NE(run.screen->Output().find(shown.data()), std::string::npos) << run.diagnostics;
  EXPECT_NE(run.diagnostics.find(std::strerror(reportedError)), std::string::npos) << run.diagnostics;
  const bool saysRecorded = run.diagnostics.find("the result is recorded in MVZ.DAD") != std::string::npos;
  EXPECT_EQ(saysRecorded, outcome.register_ != OldRegister) << run.diagnostics << "register: " << outcome.register_;
}

struct Failing {
  const char* name;
  InjectedFailure failure;
};

const std::vector<Failing>& FailuresFor(CallKind kind) {
  static const std::vector<Failing> plain{{"EIO", {EIO}}, {"ENOSPC", {ENOSPC}}};
  static const std::vector<Failing> withShort{{"EIO", {EIO}}, {"ENOSPC", {ENOSPC}}, {"short", {0, true}}};
  return kind == CallKind::Write || kind == CallKind::Read ? withShort : plain;
}

class EveryCallFails : public ::testing::TestWithParam<std::tuple<Setting, CallKind>> {};

TEST_P(EveryCallFails, AndTheFilesStayWhole) {
  const auto [setting, kind] = GetParam();
  const CleanRun clean = RunClean(setting);
  const std::uint64_t calls = clean.calls[static_cast<std::size_t>(kind)];
  for (std::uint64_t call = 1; call <= calls; ++call) {
    for (const Failing& failing : FailuresFor(kind)) {
      SCOPED_TRACE(SettingName(setting) + ", " + NameOf(kind) + " call " + std::to_string(call) + " of " + std::to_string(calls) + ", " +
                   failing.name);
      DataDirectory dir;
      Prepare(dir);
      Outcome outcome;
      {
        std::vector<PlannedFailure> planned = SettingsCalls(setting);
        planned.push_back({kind, call, failing.failure});
        FailureSchedule schedule(std::move(planned));
        outcome = RunIn(dir);
        ASSERT_GE(schedule.Calls(kind), call) << "the run no longer makes this call";
      }
      ExpectWhole(outcome, clean, failing.failure.shortened ? ENOSPC : failing.failure.error);
    }
  }
}

// When the line cannot be taken back (the cut fails too), it stays whole,
// and the message says the result is recorded: the candidate is not sent
// to take the test again.
TEST(TakeBackFails, TheLineStaysWholeAndIsSaidToBeRecorded) {
  const CleanRun clean = RunClean(Setting::AsItIs);
  const struct {
    const char* what;
    PlannedFailure first;
  } cases[] = {
      {"the candidate's line stops short", {CallKind::Write, 1, {0, true}}},
      {"its flush fails", {CallKind::Sync, 1, {EIO}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    Prepare(dir);
    Outcome outcome;
    {
      FailureSchedule schedule({c.first, {CallKind::Truncate, 1, {EIO}}});
      outcome = RunIn(dir);
      ASSERT_EQ(schedule.FailuresGiven(), 2u);
    }
    EXPECT_EQ(outcome.register_, OldRegister + Candidate);
    EXPECT_NE(outcome.run.exitStatus, 0);
    ExpectWhole(outcome, clean, c.first.failure.shortened ? ENOSPC : c.first.failure.error);
  }
}

// Without /proc an unnamed file could be named only by a privilege most
// users lack (the kernel then refuses the link with ENOENT): the new
// ranking is made under a name of its own from the start instead.
TEST(WithoutProcAndThePrivilegeToLink, TheRankingIsStillRebuilt) {
  DataDirectory dir;
  Prepare(dir);
  Outcome outcome;
  {
    std::vector<PlannedFailure> planned = SettingsCalls(Setting::NoProc);
    planned.push_back({CallKind::Link, 1, {ENOENT}, true});
    FailureSchedule schedule(std::move(planned));
    outcome = RunIn(dir);
  }
  EXPECT_EQ(outcome.run.exitStatus, 0) << outcome.run.diagnostics;
  EXPECT_EQ(outcome.register_, OldRegister + Candidate + Marker);
  EXPECT_EQ(outcome.ranking, RankingOf(OldRegister + Candidate + Marker));
  for (const std::string& name : outcome.names) EXPECT_TRUE(Expected(name)) << "left in the folder: " << name;
}

INSTANTIATE_TEST_SUITE_P(OfAWholeRun, EveryCallFails,
                         ::testing::Combine(::testing::Values(Setting::AsItIs, Setting::NoUnnamedFiles,
                                                              Setting::NoProc),
                                            ::testing::Values(CallKind::Open, CallKind::Read, CallKind::Write,
                                                              CallKind::Sync, CallKind::Truncate,
                                                              CallKind::Allocate, CallKind::Rename, CallKind::Link,
                                                              CallKind::Unlink, CallKind::Lock, CallKind::Status,
                                                              CallKind::Ownership)),
                         [](const auto& info) {
                           std::string name =
                               SettingName(std::get<0>(info.param)) + NameOf(std::get<1>(info.param));
                           std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
                           return name;
                         });

}  // namespace
}  // namespace mvz::testing
