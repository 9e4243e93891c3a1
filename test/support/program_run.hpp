// The whole program run in-process: a scripted keyboard, a data directory and
// a printer file, with what each left behind.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data_directory.hpp"
#include "mvz/records/ranking.hpp"
#include "scripted_console.hpp"

namespace mvz::testing {

struct ProgramRun {
  int exitStatus = 0;
  std::string diagnostics;                  // what went to standard error
  std::unique_ptr<ScriptedConsole> screen;  // the output and every wait
  std::string printed;                      // the printer file's bytes ("" if never created)
  bool printerCreated = false;
};

// Runs the program from start-up, as main does, with `typed` as the keyboard
// and `directory` as the current directory. The printer is the file LPT1 in
// the directory unless `printerPath` names another. `atWait`, if given, runs
// as the program begins each wait for a line, with the wait's index (from 0).
// `lockPatienceMs` is how long the rebuild waits for a lock another holds.
ProgramRun RunWholeProgram(std::string_view typed, const DataDirectory& directory, std::string printerPath = {},
                           const std::function<void(std::size_t)>& atWait = {},
                           int lockPatienceMs = records::LockPatienceMs);

}  // namespace mvz::testing
