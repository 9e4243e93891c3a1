// Whole test runs in which the input chooses which system calls fail,
// through the platform library's failure seam: up to two calls, each of a
// kind, its number among the run's calls of that kind, and how it fails
// (EIO, ENOSPC, stopped after half its bytes), on a system as it is, with a
// file system that makes no unnamed files, or without /proc. Whatever fails,
// the register keeps every old line and grows only by the run's whole lines
// (none, the candidate's, or both), the ranking is the old one or the one
// the plain reference writer makes of the register, a run that ends well
// has both lines, and nothing of the run is left in the folder (but a new
// ranking whose removal failed too, which the next test removes).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer_scripts.hpp"
#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "flow/program.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"
#include "reference_records.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"
#include "whole_run_input.hpp"

namespace {

namespace reference = mvz::testing::reference;
using mvz::system::CallKind;

using mvz::testing::Choices;
using mvz::testing::Unwatched;

std::string RankingOf(std::string_view register_) {
  return reference::RankingBytes(reference::SortedDescending(reference::LoadRegisterTotals(register_)));
}

// The kinds a run's files, lock file and printer are reached by.
constexpr CallKind Kinds[] = {CallKind::Open,     CallKind::Read,      CallKind::Write,    CallKind::Sync,
                              CallKind::Truncate, CallKind::Allocate,  CallKind::Rename,   CallKind::Link,
                              CallKind::Unlink,   CallKind::Lock,      CallKind::Status,   CallKind::Ownership};

std::vector<mvz::testing::PlannedFailure> Draw(Choices& choices) {
  std::vector<mvz::testing::PlannedFailure> planned;
  switch (choices.Next(4)) {
    case 1: planned.push_back({CallKind::UnnamedFile, 1, {EOPNOTSUPP}, true}); break;
    case 2: planned.push_back({CallKind::ProcFolder, 1, {ENOENT}, true}); break;
    default: break;  // as it is, twice as often
  }
  for (unsigned failures = 1 + choices.Next(2); failures > 0 && choices.Left(); --failures) {
    const CallKind kind = Kinds[choices.Next(std::size(Kinds))];
    const std::uint64_t call = 1 + choices.Next(64);
    static constexpr mvz::system::InjectedFailure Ways[] = {{EIO}, {ENOSPC}, {0, true}, {EDQUOT}};
    planned.push_back({kind, call, Ways[choices.Next(std::size(Ways))]});
  }
  return planned;
}

// A whole run of `typed` in `directory`; its exit status, and what it said
// on standard error in `said`.
int RunOnce(const std::string& typed, const mvz::testing::DataDirectory& directory, std::string& said) {
  mvz::terminal::ScriptKeyInput keys(typed);
  Unwatched screen;
  mvz::terminal::Console console(keys, screen);
  mvz::terminal::Printer printer((directory.Path() / "LPT1").string());
  mvz::RunState state;
  mvz::testing::StringOutput diagnostics;
  const int status = mvz::flow::RunToTheEnd(state, console, printer, diagnostics, directory.Fd(), {20}).exitStatus;
  said = diagnostics.Bytes();
  return status;
}

// The names in the folder but the two files, the printer file, and the
// lock file the rebuild keeps there.
std::vector<std::string> NamesLeft(const mvz::testing::DataDirectory& directory) {
  static const std::set<std::string> kept{"MVZ.DAD", "MVZ.SAI", "LPT1", "MVZ.LCK"};
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
    std::string name = entry.path().filename().string();
    if (!kept.contains(name)) left.push_back(std::move(name));
  }
  return left;
}

// "MVZ.SAI." and 16 hexadecimal digits: a new ranking under a name of its own.
bool IsANewRankingsName(std::string_view name) {
  constexpr std::string_view Prefix = "MVZ.SAI.";
  return name.size() == Prefix.size() + 16 && name.starts_with(Prefix) &&
         name.substr(Prefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

[[noreturn]] void Finding(const char* what, const std::string& seen) {
  std::fprintf(stderr, "%s: %s\n", what, seen.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  Choices choices({data, size});
  for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
    std::filesystem::remove(entry.path());
  }
  // A folder where some tests were taken already.
  std::string before(mvz::testing::StartingRegister);
  for (unsigned runs = choices.Next(4); runs > 0; --runs) {
    before += std::to_string(choices.Next(115)) + " EARLIER 0/0/0/0\r\n-1       \r\n";
  }
  directory.Write("MVZ.DAD", before);
  directory.Write("MVZ.SAI", RankingOf(before));
  const std::string oldRanking = RankingOf(before);

  mvz::testing::Answers answers;
  answers.print = choices.Next(2) == 0 ? "N" : "S";
  const std::string typed = mvz::testing::Typed(mvz::testing::RoadOf(answers));
  const std::string candidate = "114 ANA SOUZA 48/39/7/20\r\n";
  const std::string both = before + candidate + "-1       \r\n";

  std::string diagnosticsText;
  int status = 0;
  {
    const mvz::testing::FailureSchedule schedule(Draw(choices));
    status = RunOnce(typed, directory, diagnosticsText);
  }

  const std::string registerNow = directory.Read("MVZ.DAD");
  if (registerNow != before && registerNow != before + candidate && registerNow != both) {
    Finding("the register is not its old lines and whole lines of the run", registerNow);
  }
  const std::string rankingNow = directory.Read("MVZ.SAI");
  if (rankingNow != oldRanking && !(registerNow == both && rankingNow == RankingOf(both))) {
    Finding("the ranking is neither the old one nor the register's", rankingNow);
  }
  if (status == 0 && registerNow != both) Finding("a run that ended well lacks a line", registerNow);
  const bool saysRecorded = diagnosticsText.find("the result is recorded in MVZ.DAD") != std::string::npos;
  if (status != 0 && saysRecorded != (registerNow != before)) {
    Finding("the message is wrong about the result being recorded", diagnosticsText);
  }
  // A new ranking whose removal failed as well is left under its own name,
  // for the next test to remove; nothing else is ever left.
  bool leftover = false;
  for (const std::string& name : NamesLeft(directory)) {
    if (!IsANewRankingsName(name)) Finding("left in the folder", name);
    leftover = true;
  }
  if (leftover) {
    std::string next;
    if (RunOnce(typed, directory, next) != 0) Finding("the next test after a leftover failed", next);
    const std::string registerNext = directory.Read("MVZ.DAD");
    if (directory.Read("MVZ.SAI") != RankingOf(registerNext)) Finding("the next test's ranking", registerNext);
    for (const std::string& name : NamesLeft(directory)) Finding("left in the folder after the next test", name);
  }
  return 0;
}
