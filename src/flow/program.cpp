// Start-up and the opening screen's dispatch.
#include "flow/program.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/system/run_error.hpp"

namespace mvz::flow {

records::Ranking StartUp(RunState& state, int dataDirectory) {
  records::CheckRegister(dataDirectory, records::RegisterUse::Reading);
  // The ranking's place is decided here, once: the count and the rebuild go
  // there, whatever MVZ.SAI is made to stand for later.
  records::Ranking ranking(dataDirectory);
  state.logicScore = 0;
  state.reasoningScore = 0;
  state.memoryScore = 0;
  state.knowledgeScore = 0;
  return ranking;
}

std::string RunProgram(RunState& state, terminal::Console& console, terminal::Printer& printer,
                       int dataDirectory, const RunSettings& settings) {
  records::Ranking ranking = StartUp(state, dataDirectory);
  ranking.SetLockPatience(settings.lockPatienceMs);
  // A report is never written into the register or the ranking, whatever
  // name leads the printer to them (for as long as this run knows them).
  printer.KeepApartFrom([&ranking] { return records::DataFileIdentities(ranking); });
  struct LetGo {
    terminal::Printer& printer;
    ~LetGo() { printer.KeepApartFrom({}); }
  } const letGo{printer};
  std::string_view closingNotice;
  std::string note;
  for (;;) {
    const std::int16_t openingChoice = ShowOpeningScreen(console);
    if (openingChoice == 1) {
      if (HelpMenu(console) == HelpOutcome::Back) continue;
    } else if (openingChoice == 2) {
      const TestOutcome tested = RunTest(state, ranking, console, printer);
      if (tested != TestOutcome::Ranked) closingNotice = RankingLeftNotice();
      if (tested == TestOutcome::RankingLeftForAnUnusableLockFile) {
        note = records::UnusableLockFileNote(ranking.DataDirectory());
      }
    }
    break;
  }
  ShowClosingScreen(console, closingNotice);
  return note;
}

RunOutcome RunToTheEnd(RunState& state, terminal::Console& console, terminal::Printer& printer,
                       terminal::OutputSink& diagnostics, int dataDirectory, const RunSettings& settings) {
  RunOutcome outcome;
  std::optional<RunError> failure;
  bool interrupted = false;
  std::string note;
  try {
    note = RunProgram(state, console, printer, dataDirectory, settings);
  } catch (const RunError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    // Out of memory is a run-time error like any other; the files are as the
    // last completed step left them (what was loaded is freed by now).
    failure = RunError(ErrorCode::HeapOverflow);
  } catch (const CtrlBreak&) {
    interrupted = true;
  } catch (const StopSignal& stop) {
    outcome.endSignal = stop.signal;
    outcome.exitStatus = 128 + stop.signal;
  }
  // From here on the terminal gets what it takes: a terminal that takes
  // nothing, or a key or a signal, no longer holds the program up.
  console.EndingRun();
  diagnostics.EndingRun();
  if (failure) {
    console.ShowFailureMessage(failure->Message());
    diagnostics.Write("mvz: " + ExplanationOf(*failure) + "\n");
    outcome.exitStatus = failure->ExitStatus();
  } else if (interrupted) {
    console.ShowBreak();
    outcome.exitStatus = 255;
  } else if (!note.empty()) {
    diagnostics.Write("mvz: " + note + "\n");
  }
  console.Release();
  return outcome;
}

}  // namespace mvz::flow
