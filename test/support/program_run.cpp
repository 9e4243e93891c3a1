/*
 * Joins a scripted console, a printer file and an in-memory diagnostics sink for one call of
 * flow::RunToTheEnd, then gathers what the run left behind.
 */
#include "program_run.hpp"

#include <cstdio>
#include <filesystem>

#include "flow/program.hpp"
#include "mvz/terminal/printer.hpp"

namespace mvz::testing {

ProgramRun RunWholeProgram(std::string_view typed, const DataDirectory& directory, std::string printerPath,
                           const std::function<void(std::size_t)>& atWait, int lockPatienceMs) {
  ProgramRun run;
  run.screen = std::make_unique<ScriptedConsole>(typed, atWait);
  // Noted before the path is filled in, because only the default file is read back: with a path of
  // the caller's own, printed and printerCreated keep their defaults.
  const bool defaultPrinter = printerPath.empty();
  if (defaultPrinter) printerPath = (directory.Path() / "LPT1").string();
  terminal::Printer printer(printerPath);
  RunState state;
  StringOutput diagnostics;
  const flow::RunOutcome outcome =
      flow::RunToTheEnd(state, run.screen->Console(), printer, diagnostics, directory.Fd(), {lockPatienceMs});
  run.exitStatus = outcome.exitStatus;
  run.diagnostics = diagnostics.Bytes();
  if (defaultPrinter) {
    run.printerCreated = directory.Exists("LPT1");
    run.printed = directory.Read("LPT1");
  }
  return run;
}

}  // namespace mvz::testing
