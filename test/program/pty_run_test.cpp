// The built program on a real pseudo-terminal: raw-mode editing, the keys
// that end a run, and the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

TEST(ProgramOnATerminal, LineEditorEditsInRawMode) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  DataDirectory dir;
  PtySession pty(dir.Path());
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(13, 2, 8), "MERVALOZ");
  // At the opening prompt (column 25 of row 22): type, erase, ignore an arrow.
  pty.Type("9");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(25, 22, 1), "9");
  EXPECT_EQ(pty.Screen().Colour(25, 22), 15);
  pty.Type("\x7f");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(25, 22, 1), " ");
  EXPECT_EQ(pty.Screen().CursorColumn(), 25);
  pty.Type("12\x1b");  // a lone Esc erases the whole line
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().TrimmedRow(22), "      Digite o numero :");
  pty.Type("\x1b[A\x1b[D" "J\xc3\x83O");  // arrows ignored; a UTF-8 letter is one character
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(25, 22, 3), "J\xc3\x83O");
  EXPECT_EQ(pty.Screen().CursorColumn(), 28);
  pty.Type("\x7f\x7f");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().TrimmedRow(22), "      Digite o numero : J");
  pty.Type("\x7f" "3\r");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(35, 19, 7), "WARNING");
  pty.Type("\r");  // Enter alone at the closing screen takes one more line
  ASSERT_TRUE(pty.WaitUntilWaiting());
  pty.Type("x\r");
  const Finished end = pty.WaitForExit();
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
}

TEST(ProgramOnATerminal, CtrlCEndsWithStatus255AndCaretC) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  DataDirectory dir;
  PtySession pty(dir.Path());
  ASSERT_TRUE(pty.WaitUntilWaiting());
  pty.Type("1\r");
  ASSERT_TRUE(pty.WaitUntilWaiting());  // the help menu, typing in black
  pty.Type("\x03");
  const Finished end = pty.WaitForExit();
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(pty.Screen().Text(1, 17, 2), "^C");
  EXPECT_EQ(pty.Screen().Colour(1, 17), 7);
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
  EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
}

// Every way out hands the terminal back with its modes, plain colours and a
// visible cursor.
TEST(ProgramOnATerminal, EveryWayOutGivesTheTerminalBack) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  struct WayOut {
    const char* what;
    const char* keys;  // typed after the opening screen is up
    int signal;        // sent after the keys, if any
    int exitStatus;
    int endSignal;
  };
  const WayOut ways[] = {
      {"closing screen", "3\rfim\r", 0, 0, 0},
      {"Ctrl-C", "\x03", 0, 255, 0},
      {"Ctrl-D on an empty line", "\x04", 0, 100, 0},
      {"SIGINT", "", SIGINT, 255, 0},
      {"SIGTERM", "", SIGTERM, -1, SIGTERM},
      {"SIGHUP", "", SIGHUP, -1, SIGHUP},
  };
  for (const auto& way : ways) {
    DataDirectory dir;
    PtySession pty(dir.Path());
    ASSERT_TRUE(pty.WaitUntilWaiting()) << way.what;
    pty.Type(way.keys);
    if (way.signal != 0) pty.Signal(way.signal);
    const Finished end = pty.WaitForExit();
    EXPECT_EQ(end.exitStatus, way.exitStatus) << way.what;
    EXPECT_EQ(end.signal, way.endSignal) << way.what;
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << way.what;
    const std::string& out = pty.Output();
    const auto reset = out.rfind("\x1b[0m");
    const auto shown = out.rfind("\x1b[?25h");
    ASSERT_NE(reset, std::string::npos) << way.what;
    ASSERT_NE(shown, std::string::npos) << way.what;
    EXPECT_EQ(out.find("\x1b[0;", reset), std::string::npos) << way.what << ": no colour after the reset";
    EXPECT_EQ(out.find("\x1b[?25l", shown), std::string::npos) << way.what << ": cursor left hidden";
  }
}

}  // namespace
}  // namespace mvz::testing

namespace mvz::testing {
namespace {

// Ctrl-Z stops the program with the terminal given back; after "fg" it takes
// raw mode again and repaints its screen, and the run ends normally.
TEST(ProgramOnATerminal, CtrlZSuspendsAndFgRepaints) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  DataDirectory dir;
  PtySession pty(dir.Path(), {}, /*jobControl=*/true);
  ASSERT_TRUE(pty.WaitUntilWaiting());
  pty.Type("\x1a");
  ASSERT_TRUE(pty.WaitForOutput("[stopped]"));
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "cooked again while stopped";
  pty.TypeToShell("fg\n");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_FALSE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "raw mode again";
  EXPECT_EQ(pty.Screen().Text(13, 2, 8), "MERVALOZ");
  EXPECT_EQ(pty.Screen().Row(23).find("[stopped]"), std::string::npos) << pty.Screen().Dump();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pty.Screen().Row(row).find("stopped"), std::string::npos) << "row " << row;
  }
  EXPECT_EQ(pty.Screen().CursorRow(), 22);
  EXPECT_EQ(pty.Screen().CursorColumn(), 25);
  pty.Type("3\rfim\r");
  const Finished end = pty.WaitForExit();
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
}

}  // namespace
}  // namespace mvz::testing
