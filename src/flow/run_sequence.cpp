// The test run: the four sections in their order, then the totals, the
// register, the result screen and the new ranking.
#include "flow/program.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/results/result_screen.hpp"
#include "mvz/results/score_sheet.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/translation.hpp"
#include "mvz/terminal/slow_wait.hpp"
#include "mvz/tests/sections.hpp"

namespace mvz::flow {
namespace {

constexpr int NamePromptColumn = 16;
constexpr int NamePromptRow = 12;
constexpr std::string_view NamePrompt = "Qual o Seu Nome (22 Carac.) : ";
// While another candidate's run holds the rebuild's lock, or another holds
// a data file busy.
const char* LockNotice() { return Translated("Waiting for another candidate to finish... (Ctrl-C ends the wait)"); }

// The pause between two tries for the lock, spent where a key or a signal
// can end it and with the notice up once it lasts.
records::BusyWait PausesOf(terminal::SlowWait& slow) {
  return [&slow](int pauseMs) { slow.Until(-1, 0, pauseMs); };
}

// The long passes over the files hear Ctrl-C and the stop signals as the
// keyboard waits do.
records::StopCheck StopsOf(terminal::Console& console) {
  return [&console] { console.CheckForStop(); };
}

}  // namespace

records::PendingAppend RegisterCandidate(RunState& state, int dataDirectory, terminal::Console& console,
                                         int lockPatienceMs) {
  {
    terminal::SlowWait busy(console, LockNotice());
    records::CheckRegister(dataDirectory, records::RegisterUse::Appending, PausesOf(busy));
  }
  console.MoveCursor(NamePromptColumn, NamePromptRow);
  console.WriteText(NamePrompt);
  console.SetTextColor(Colour::Green);
  state.CandidateName = console.ReadTextLine(records::CandidateNameLimit);
  // Waits only for a lock (on a share, the lock between machines another
  // machine's candidate may hold; here, the rebuild's, for the cut of a
  // register that ends in a DOS end mark), for a register another holds a
  // lease on, or for another's line to end.
  terminal::SlowWait slow(console, LockNotice());
  return records::AppendCandidate(dataDirectory, records::CandidateLineOf(state), PausesOf(slow), lockPatienceMs);
}

EndMarkerOutcome AppendEndMarker(std::string_view markerLine, records::Ranking& ranking,
                                 terminal::Console& console) {
  {
    terminal::SlowWait busy(console, LockNotice());
    records::CheckRegister(ranking.DataDirectory(), records::RegisterUse::Appending, PausesOf(busy));
  }
  EndMarkerOutcome outcome;
  // The wait on the blank screen takes a line as long as a name.
  outcome.blankScreenLine = console.ReadTextLine(records::CandidateNameLimit);
  terminal::SlowWait slow(console, LockNotice());
  const records::RebuildOutcome rebuilt =
      records::AppendEndMarkerAndRebuildRanking(ranking, markerLine, PausesOf(slow), StopsOf(console));
  switch (rebuilt) {
    case records::RebuildOutcome::Rebuilt: outcome.tested = TestOutcome::Ranked; break;
    case records::RebuildOutcome::LeftForTheNextTest: outcome.tested = TestOutcome::RankingLeftForTheNextTest; break;
    case records::RebuildOutcome::LeftForAnUnusableLockFile:
      outcome.tested = TestOutcome::RankingLeftForAnUnusableLockFile;
      break;
  }
  return outcome;
}

TestOutcome RecordResult(RunState& state, records::Ranking& ranking, terminal::Console& console,
                         terminal::Printer& printer) {
  console.ClearScreen();
  results::ComputeTotals(state);
  console.SetTextColor(Colour::White);
  records::PendingAppend registered =
      RegisterCandidate(state, ranking.DataDirectory(), console, ranking.LockPatience());
  console.WriteLine();
  // From the moment the candidate's line is on the disk, a failure must say
  // that the result is kept: taking the test again would count it twice.
  bool recorded = false;
  const auto finishRegistering = [&registered, &recorded] {
    registered.Finish();
    recorded = true;
  };
  try {
    // The line goes to the disk while the ranking is read, and is there
    // before anything of the rank is shown.
    state.rankPosition =
        records::ComputeRankPosition(ranking, state.totalScore, StopsOf(console), finishRegistering);
    finishRegistering();
    console.SetTextColor(Colour::Black);
    results::ShowResults(state, console, printer,
                         [&ranking, &console] { return records::LoadRanking(ranking, StopsOf(console)); });
    console.ClearScreen();
    state.totalScore = -1;  // the number of the end-marker line
    EndMarkerOutcome ended = AppendEndMarker(records::EndMarkerLineOf(state.totalScore), ranking, console);
    // The blank screen's line goes to the name field, as it always did; the
    // name has been registered and printed by then.
    state.CandidateName = std::move(ended.blankScreenLine);
    return ended.tested;
  } catch (RunError& error) {
    // A failure before the line's flush was waited for: the line stays
    // where the disk has it, and the message says so.
    if (recorded || registered.KeptOnTheDisk()) error.SetResultRecorded();
    throw;
  }
}

TestOutcome RunTest(RunState& state, records::Ranking& ranking, terminal::Console& console,
                    terminal::Printer& printer) {
  // Before the first section: a result this folder cannot keep ends the run
  // now. A register another holds a lease on is waited for with the notice.
  {
    terminal::SlowWait busy(console, LockNotice());
    records::CheckFolderCanRecord(ranking, PausesOf(busy));
  }
  records::PrepareToRecord(ranking);
  // knowledgeScore keeps the zero of start-up: nothing can have changed it.
  state.reasoningScore = 0;
  state.memoryScore = 0;
  state.logicScore = 0;

  // Each percentage is taken as soon as its section ends.
  battery::LogicTest(state, console);
  state.logicPercent = results::PercentOf(state.logicScore, LogicMaximum);
  battery::ReasoningTest(state, console);
  state.reasoningPercent = results::PercentOf(state.reasoningScore, ReasoningMaximum);
  battery::MemoryTest(state, console);
  state.memoryPercent = results::PercentOf(state.memoryScore, MemoryMaximum);
  battery::KnowledgeTest(state, console);
  state.knowledgePercent = results::PercentOf(state.knowledgeScore, KnowledgeMaximum);
  return RecordResult(state, ranking, console, printer);
}

}  // namespace mvz::flow
