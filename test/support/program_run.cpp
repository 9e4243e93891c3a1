#include "program_run.hpp"

#include <cstdio>
#include <filesystem>

#include "flow/program.hpp"
#include "terminal/printer.hpp"

namespace mvz::testing {

ProgramRun RunWholeProgram(std::string_view typed, const DataDirectory& directory,
                           std::string printerPath) {
  ProgramRun run;
  run.screen = std::make_unique<ScriptedConsole>(typed);
  const bool defaultPrinter = printerPath.empty();
  if (defaultPrinter) printerPath = (directory.Path() / "LPT1").string();
  terminal::Printer printer(printerPath);
  RunState state;
  state.dataDirectory = directory.Fd();

  std::FILE* diagnostics = std::tmpfile();
  const flow::RunOutcome outcome = flow::RunToTheEnd(state, run.screen->Console(), printer, diagnostics);
  run.exitStatus = outcome.exitStatus;
  std::rewind(diagnostics);
  for (int c = std::fgetc(diagnostics); c != EOF; c = std::fgetc(diagnostics)) {
    run.diagnostics += static_cast<char>(c);
  }
  std::fclose(diagnostics);
  if (defaultPrinter) {
    run.printerCreated = directory.Exists("LPT1");
    run.printed = directory.Read("LPT1");
  }
  return run;
}

}  // namespace mvz::testing
