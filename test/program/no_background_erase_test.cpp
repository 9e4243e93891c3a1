// A terminal whose erase leaves its own background (GNU screen's terminfo
// entry has no "bce"): every cell the quiz clears is painted instead, so a
// whole test looks exactly as on a terminal that erases in black.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

TEST(NoBackgroundErase, AWholeTestLooksAsItDoesWhereTheEraseIsBlack) {
  const Lines road = RoadOf(Answers{});
  DataDirectory expectedDir;
  const auto expected = RunWholeProgram(Typed(road), expectedDir);
  ASSERT_EQ(expected.exitStatus, 0);

  DataDirectory dir;
  PtySession pty(dir.Path(), {"TERM=screen"});
  for (std::size_t wait = 0; wait < road.size(); ++wait) {
    SCOPED_TRACE("wait " + std::to_string(wait));
    ASSERT_TRUE(pty.WaitUntilWaiting());
    ExpectSameScreen(*expected.screen->ScreenAtWait(wait), pty.Screen());
    if (::testing::Test::HasFatalFailure()) return;
    pty.Type(road[wait] + "\r");
  }
  EXPECT_EQ(pty.WaitForExit().exitStatus, 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), expectedDir.Read("MVZ.DAD"));

  // Not one erase until the screen is handed back, in plain colours.
  const std::string& out = pty.Output();
  const auto handBack = out.rfind("\x1b[0m\x1b[?25h");
  ASSERT_NE(handBack, std::string::npos);
  for (const char* erase : {"\x1b[2J", "\x1b[J", "\x1b[K", "\x1b[2K", "\x1b[X"}) {
    EXPECT_EQ(out.substr(0, handBack).find(erase), std::string::npos) << "an erase: " << erase;
  }
  EXPECT_TRUE(out.starts_with("\x1b[?1049h")) << "screen's alternate screen";
}

// In a window of 24 rows (enough: row 25 is never written) a repaint must not
// paint row 25's blanks, which the terminal would put on row 24.
TEST(NoBackgroundErase, ARepaintInA24RowWindowNeverAddressesRow25) {
  DataDirectory dir;
  PtySession pty(dir.Path(), {"TERM=screen"});
  ASSERT_TRUE(pty.WaitUntilWaiting());
  const std::size_t before = pty.Output().size();
  pty.Resize(24, 80);
  // The repaint follows the signal; nothing typed tells when it is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pty.Output().find("\x1b[?25h", before) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(pty.WaitUntilWaiting());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string repaint = pty.Output().substr(before);
  EXPECT_NE(repaint.find("MERVALOZ"), std::string::npos) << "repainted";
  EXPECT_EQ(repaint.find("\x1b[25;"), std::string::npos);
  EXPECT_NE(repaint.find("\x1b[24;1H"), std::string::npos) << "row 24 painted";
}

}  // namespace
}  // namespace mvz::testing
