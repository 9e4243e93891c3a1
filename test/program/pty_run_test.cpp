// The built program on a real pseudo-terminal: raw-mode editing, the keys
// that end a run, and the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "child_process.hpp"
#include "data_directory.hpp"
#include "screen_expect.hpp"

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
  // On the terminal's own screen (blank before the program), at the start of
  // a line, where it stays once the shell is back.
  EXPECT_EQ(pty.Screen().TrimmedRow(1), "^C") << pty.Screen().Dump();
  EXPECT_EQ(pty.Screen().Colour(1, 1), -1);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(pty.Screen().TrimmedRow(row), "") << row;
  EXPECT_EQ(pty.Screen().CursorRow(), 2);
  EXPECT_EQ(pty.Screen().CursorColumn(), 1);
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
  EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
}

// Every way out hands the terminal back with its modes, plain colours and a
// visible cursor, and leaves the alternate screen the quiz was drawn on: the
// terminal's own screen (blank here) is back, with what the candidate must
// still read on it from the start of a line.
TEST(ProgramOnATerminal, EveryWayOutGivesTheTerminalBack) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  struct WayOut {
    const char* what;
    const char* keys;  // typed after the opening screen is up
    int signal;        // sent after the keys, if any
    int exitStatus;
    int endSignal;
    const char* lastWords;  // row 1 of the terminal's own screen afterwards
  };
  const WayOut ways[] = {
      {"closing screen", "3\rfim\r", 0, 0, 0, ""},
      {"Ctrl-C", "\x03", 0, 255, 0, "^C"},
      {"Ctrl-D on an empty line", "\x04", 0, 100, 0, "Runtime error 100 at "},
      {"SIGINT", "", SIGINT, 255, 0, "^C"},
      {"SIGTERM", "", SIGTERM, -1, SIGTERM, ""},
      {"SIGHUP", "", SIGHUP, -1, SIGHUP, ""},
      {"SIGUSR1, which the program does not answer", "", SIGUSR1, -1, SIGUSR1, ""},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    DataDirectory dir;
    PtySession pty(dir.Path());
    ASSERT_TRUE(pty.WaitUntilWaiting());
    pty.Type(way.keys);
    if (way.signal != 0) pty.Signal(way.signal);
    const Finished end = pty.WaitForExit();
    EXPECT_EQ(end.exitStatus, way.exitStatus);
    EXPECT_EQ(end.signal, way.endSignal);
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
    const std::string& out = pty.Output();
    const auto reset = out.rfind("\x1b[0m");
    const auto shown = out.rfind("\x1b[?25h");
    ASSERT_NE(reset, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_EQ(out.find("\x1b[0;", reset), std::string::npos) << "no colour after the reset";
    EXPECT_EQ(out.find("\x1b[?25l", shown), std::string::npos) << "cursor left hidden";

    // xterm's alternate screen, entered before the first frame and left last.
    EXPECT_TRUE(out.starts_with("\x1b[?1049h\x1b[22;0;0t")) << out.substr(0, 40);
    const auto left = out.rfind("\x1b[?1049l\x1b[23;0;0t");
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(left, reset);
    EXPECT_EQ(out.find("\x1b[?1049h", 1), std::string::npos) << "entered once";
    const VtScreen& screen = pty.Screen();
    EXPECT_TRUE(screen.Row(1).starts_with(way.lastWords)) << screen.Dump();
    if (std::string_view(way.lastWords).starts_with("Runtime")) {
      EXPECT_TRUE(screen.Row(2).starts_with("mvz: ")) << screen.Dump();
    }
    // Below those lines nothing; the shell's prompt comes at the start of the
    // first free line.
    int free = 1;
    while (free <= 25 && !screen.TrimmedRow(free).empty()) ++free;
    EXPECT_EQ(free == 1, *way.lastWords == '\0');
    for (int row = free; row <= 25; ++row) EXPECT_EQ(screen.TrimmedRow(row), "") << screen.Dump();
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), free);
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
  // Meanwhile the terminal shows its own screen, not the quiz's.
  for (int row = 1; row <= 25; ++row) {
    const std::string text = pty.Screen().TrimmedRow(row);
    EXPECT_TRUE(text.empty() || text == "[stopped]") << pty.Screen().Dump();
  }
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

namespace mvz::testing {
namespace {

// A message written on the terminal by another program (wall, write, the
// kernel) stays until Ctrl-L, which puts the screen back exactly as it was,
// the cursor at the answer; the next key echoes there.
TEST(ProgramOnATerminal, CtrlLRepaintsAfterForeignOutput) {
  DataDirectory dir;
  PtySession pty(dir.Path());
  ASSERT_TRUE(pty.WaitUntilWaiting());
  pty.Type("9");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  const VtScreen before(pty.Output());
  pty.WriteToTerminal("\r\n\x1b[1mBroadcast message from root\x1b[0m\r\nThe system is going down\r\n");
  ASSERT_TRUE(pty.WaitForOutput("going down"));
  ASSERT_NE(pty.Screen().Row(24).find("going down"), std::string::npos) << pty.Screen().Dump();
  pty.Type("\x0c");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  ExpectSameScreen(before, pty.Screen());
  pty.Type("1");
  ASSERT_TRUE(pty.WaitUntilWaiting());
  EXPECT_EQ(pty.Screen().Text(25, 22, 2), "91");
  EXPECT_EQ(pty.Screen().Colour(26, 22), 15);
  EXPECT_EQ(pty.Screen().CursorColumn(), 27);
  EXPECT_EQ(pty.Screen().CursorRow(), 22);
}

}  // namespace
}  // namespace mvz::testing

namespace mvz::testing {
namespace {

// The screen is handed back with the same bytes on every way out, whatever
// the window's size: the normal end, a run-time error, the signals the
// program answers and one it does not (whose handler cannot ask the window
// its size). In a window larger than the quiz's screens, and in a tall and
// narrow one where the small-window notice is centred below row 25, nothing
// of the program's stays on a terminal without an alternate screen (the
// Linux console's entry), nor on xterm's own screen.
TEST(ProgramOnATerminal, EveryWayOutHandsBackTheSameBytesInAnyWindow) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  struct Window {
    int rows;
    int columns;
    bool tooSmall;  // the notice instead of the screens: keys are dropped
  };
  struct WayOut {
    const char* what;
    const char* keys;
    int signal;
    const char* lastWords;  // row 1 afterwards
  };
  const WayOut ways[] = {
      {"closing screen", "3\rfim\r", 0, ""},
      {"run-time error", "\x04", 0, "Runtime error 100 at "},
      {"SIGTERM", "", SIGTERM, ""},
      {"SIGHUP", "", SIGHUP, ""},
      {"SIGUSR1, which the program does not answer", "", SIGUSR1, ""},
  };
  constexpr std::string_view HandBackStart = "\x1b[0m\x1b[?25h";
  for (const char* term : {"TERM=linux", "TERM=xterm-256color"}) {
    std::string first;  // the bytes of the first way out, which every other must repeat
    for (const Window window : {Window{50, 132, false}, Window{50, 60, true}}) {
      for (const WayOut& way : ways) {
        if (window.tooSmall && *way.keys != '\0') continue;
        SCOPED_TRACE(std::string(term) + ", " + std::to_string(window.columns) + "x" +
                     std::to_string(window.rows) + ", " + way.what);
        DataDirectory dir;
        PtySession pty(dir.Path(), {term});
        ASSERT_TRUE(pty.WaitUntilWaiting());
        const unsigned long long before = pty.WrittenAtLastWait();
        pty.Resize(window.rows, window.columns, true);
        if (window.tooSmall) {
          ASSERT_TRUE(pty.WaitForOutput("(now " + std::to_string(window.columns) + " x " +
                                        std::to_string(window.rows) + ")"));
          ASSERT_TRUE(pty.WaitUntilWaiting());
        }
        // The repaint follows the signal: the line wait the program goes back
        // to afterwards tells it is done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!window.tooSmall && (pty.WrittenAtLastWait() <= before || pty.LastWaitTold() == 'D') &&
               std::chrono::steady_clock::now() < deadline) {
          ASSERT_TRUE(pty.WaitUntilWaiting());
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string shownBefore = pty.Screen().Dump();
        ASSERT_NE(shownBefore.find(window.tooSmall ? "WINDOW TOO SMALL" : "MERVALOZ"), std::string::npos)
            << shownBefore;
        pty.Type(way.keys);
        if (way.signal != 0) pty.Signal(way.signal);
        (void)pty.WaitForExit();

        const std::string& out = pty.Output();
        const auto start = out.rfind(HandBackStart);
        ASSERT_NE(start, std::string::npos);
        if (first.empty()) {
          first = out.substr(start);  // the closing screen's: nothing follows it
        } else {
          EXPECT_EQ(out.compare(start, first.size(), first), 0)
              << "first: " << ::testing::PrintToString(first)
              << "\nnow:   " << ::testing::PrintToString(out.substr(start, first.size() + 20));
          if (*way.lastWords == '\0') {
            EXPECT_EQ(out.size(), start + first.size()) << "nothing after it";
          }
        }
        const VtScreen& screen = pty.Screen();
        EXPECT_TRUE(screen.Row(1).starts_with(way.lastWords)) << screen.Dump();
        for (int row = *way.lastWords == '\0' ? 1 : 3; row <= window.rows; ++row) {
          EXPECT_EQ(screen.TrimmedRow(row), "") << "row " << row << "\n" << screen.Dump();
        }
      }
    }
  }
}

}  // namespace
}  // namespace mvz::testing
