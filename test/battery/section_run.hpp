// One section run against a scripted keyboard, with the run state and the
// console kept for the test to examine.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/run_state.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/tests/sections.hpp"
#include "scripted_console.hpp"

namespace mvz::battery::testing {

using Section = void (*)(RunState&, terminal::Console&);

struct SectionRun {
  // Runs `section` with `lines` typed, each ended by Enter. When they run out
  // the section stops there, as the program would, and `inputRanOut` tells
  // so. A non-empty `typing` is then typed without Enter and the run broken
  // off with Ctrl-C, so the screen shows an answer typed but not yet entered.
  explicit SectionRun(Section section, const std::vector<std::string>& lines = {},
                      std::string_view typing = {})
      : screen(std::make_unique<mvz::testing::ScriptedConsole>(
            mvz::testing::Typed(lines) + (typing.empty() ? "" : std::string(typing) + "\x03"))) {
    try {
      section(state, screen->Console());
    } catch (const RunError& error) {
      if (error.Code() != ErrorCode::DiskRead) throw;
      inputRanOut = true;
    } catch (const CtrlBreak&) {
      brokenOff = true;
    }
    // What the section drew after its last read reaches the terminal at the
    // program's next wait; send it now so the final screen shows it.
    screen->Console().Flush();
  }

  RunState state;
  std::unique_ptr<mvz::testing::ScriptedConsole> screen;
  bool inputRanOut = false;
  bool brokenOff = false;  // stopped by Ctrl-C while `typing` was on the line
};

}  // namespace mvz::battery::testing
