// Start-up and the opening screen's dispatch.
#include "flow/program.hpp"

#include <fcntl.h>

#include <new>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"

namespace mvz::flow {

void StartUp(RunState& state) {
  state.RegisterFile = records::OpenDataFile(state.dataDirectory, records::RegisterFileName, O_RDONLY);
  state.RankingFile = records::OpenDataFile(state.dataDirectory, records::RankingFileName, O_RDONLY);
  state.logicScore = 0;
  state.reasoningScore = 0;
  state.memoryScore = 0;
  state.knowledgeScore = 0;
}

void RunProgram(RunState& state, terminal::Console& console, terminal::Printer& printer) {
  StartUp(state);
  for (;;) {
    const std::int16_t openingChoice = ShowOpeningScreen(console);
    if (openingChoice == 1) {
      if (HelpMenu(console) == HelpOutcome::Back) continue;
    } else if (openingChoice == 2) {
      RunTest(state, console, printer);
    }
    break;
  }
  ShowClosingScreen(console);
}

RunOutcome RunToTheEnd(RunState& state, terminal::Console& console, terminal::Printer& printer,
                       std::FILE* diagnostics) {
  RunOutcome outcome;
  const auto fail = [&](const RunError& error) {
    console.ShowFailureMessage(error.Message());
    std::fprintf(diagnostics, "mvz: %s\n", ExplanationOf(error).c_str());
    outcome.exitStatus = error.ExitStatus();
  };
  try {
    RunProgram(state, console, printer);
  } catch (const RunError& error) {
    fail(error);
  } catch (const std::bad_alloc&) {
    // Out of memory is a run-time error like any other; the files are as the
    // last completed step left them (what was loaded is freed by now).
    fail(RunError(ErrorCode::HeapOverflow));
  } catch (const CtrlBreak&) {
    console.ShowBreak();
    outcome.exitStatus = 255;
  } catch (const StopSignal& stop) {
    outcome.endSignal = stop.signal;
    outcome.exitStatus = 128 + stop.signal;
  }
  console.Release();
  return outcome;
}

}  // namespace mvz::flow
