// A notice belongs to its wait: shown on the last row of the window the
// candidate sees while the wait lasts, gone from every screen after it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "stuck_printer.hpp"

namespace mvz::testing {
namespace {

constexpr std::string_view PrinterNotice = "Waiting for the printer... (Ctrl-C ends the wait)";

bool AnywhereOn(const VtScreen& screen, int rows, std::string_view text) {
  for (int row = 1; row <= rows; ++row) {
    if (screen.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

class PrinterNoticeIn : public ::testing::TestWithParam<int> {};

TEST_P(PrinterNoticeIn, ShowsOnTheLastRowSeenAndGoesWithItsWait) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  const int rows = GetParam();
  DataDirectory dir;
  StuckPrinter printer(dir.Path() / "spool");
  Answers answers;
  answers.print = "S";
  const Lines road = RoadOf(answers);
  const std::size_t printWait = road.size() - 4;  // the name, then the print question
  PtySession pty(dir.Path(), {"MVZ_PRINTER=spool"});
  pty.Resize(rows, 80, true);
  for (std::size_t wait = 0; wait <= printWait && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
  ASSERT_TRUE(pty.WaitForOutput(PrinterNotice)) << pty.Screen().Dump();
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().TrimmedRow(rows), PrinterNotice) << pty.Screen().Dump();

  printer.TakeEverything();
  // Until the program waits for the candidate again, not for the printer.
  do {
    ASSERT_TRUE(pty.WaitUntilToldOfAWait());
  } while (pty.LastWaitTold() == 'D');
  // The verdict, the blank screen before the end marker, the closing screen.
  for (std::size_t wait = printWait + 1; wait < road.size(); ++wait) {
    ASSERT_TRUE(pty.WaitUntilWaiting()) << "wait " << wait;
    EXPECT_FALSE(AnywhereOn(pty.Screen(), rows, "Waiting for the printer")) << "wait " << wait << "\n"
                                                                              << pty.Screen().Dump();
    pty.Type(road[wait] + "\r");
  }
  EXPECT_EQ(pty.WaitForExit().exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, PrinterNoticeIn, ::testing::Values(25, 24),
                         [](const auto& info) { return "80x" + std::to_string(info.param); });

}  // namespace
}  // namespace mvz::testing
