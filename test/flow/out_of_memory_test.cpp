// Memory running out is a run-time error like any other: error 203 on the
// screen and on standard error, and the files as the last finished step left
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "answer_scripts.hpp"
#include "data_directory.hpp"
#include "flow/program.hpp"
#include "mvz/terminal/printer.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"

namespace mvz::testing {
namespace {

// Keys from a script, until an allocation fails at the key numbered `failAt`.
class KeysUntilMemoryRunsOut : public terminal::KeyInput {
 public:
  KeysUntilMemoryRunsOut(std::string_view bytes, std::size_t failAt) : keys_(bytes), left_(failAt) {}
  terminal::Key NextKey() override {
    if (left_-- == 0) throw std::bad_alloc();
    return keys_.NextKey();
  }
  [[nodiscard]] bool HasKeysAtHand() const override { return keys_.HasKeysAtHand(); }

 private:
  terminal::ScriptKeyInput keys_;
  std::size_t left_;
};

TEST(OutOfMemory, IsRunTimeError203AndLeavesTheFilesWhole) {
  DataDirectory dir;
  Lines road = RoadOf(Answers{});
  const Lines beforeTheEndMarker(road.begin(), road.end() - 2);  // up to the verdict's wait
  const std::string typed = Typed(road);
  KeysUntilMemoryRunsOut keys(typed, Typed(beforeTheEndMarker).size());
  StringOutput screen;
  terminal::Console console(keys, screen);
  terminal::Printer printer((dir.Path() / "LPT1").string());
  RunState state;
  StringOutput diagnostics;

  const flow::RunOutcome outcome = flow::RunToTheEnd(state, console, printer, diagnostics, dir.Fd());

  EXPECT_EQ(outcome.exitStatus, 203);
  EXPECT_NE(screen.Bytes().find("Runtime error 203 at "), std::string::npos);
  EXPECT_TRUE(diagnostics.Bytes().starts_with("mvz: run-time error 203: ")) << diagnostics.Bytes();
  EXPECT_EQ(dir.Read("MVZ.DAD"), std::string(StartingRegister) + "114 ANA SOUZA 48/39/7/20\r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
}

}  // namespace
}  // namespace mvz::testing
