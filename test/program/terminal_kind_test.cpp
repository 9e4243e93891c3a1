// What the program asks of the terminal it is started on: a terminal that
// cannot place the cursor the ANSI way or shows no colours is refused with
// one line that says why, before anything is drawn or any file touched;
// through pipes TERM means nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "child_process.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct Refused {
  const char* what;
  const char* term;     // nullptr: TERM unset
  const char* because;  // the start of the line, after "mvz: "
};

TEST(TerminalKind, ATerminalThatCannotShowTheQuizIsRefusedWithOneLine) {
  const std::string advice =
      "; the quiz needs a terminal that places the cursor and shows colours, such as xterm, linux, tmux or screen";
  const Refused cases[] = {
      {"dumb", "dumb", "terminal type 'dumb' cannot place the cursor"},
      {"vt52", "vt52", "terminal type 'vt52' places the cursor otherwise than the ANSI way"},
      {"vt100", "vt100",
       "terminal type 'vt100' shows no colours (the quiz hides what is typed at its pauses in black)"},
      {"vt220", "vt220",
       "terminal type 'vt220' shows no colours (the quiz hides what is typed at its pauses in black)"},
      {"xterm-mono", "xterm-mono",
       "terminal type 'xterm-mono' shows no colours (the quiz hides what is typed at its pauses in black)"},
      {"unset", nullptr, "TERM is not set"},
      {"empty", "", "TERM is not set"},
      {"unknown", "no-such-terminal", "terminal type 'no-such-terminal' is unknown to terminfo"},
      {"a path", "../../etc/passwd", "terminal type '../../etc/passwd' is unknown to terminfo"},
      {"escape bytes", "\x1b]0;x\x07", "terminal type '\\x1B]0;x\\x07' is unknown to terminfo"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    const auto before = NamesIn(dir.Path());
    const char* term = c.term;
    PtySession pty(dir.Path(), {"MVZ_PRINTER=printed"}, false, [term] {
      if (term == nullptr) {
        unsetenv("TERM");
      } else {
        setenv("TERM", term, 1);
      }
    });
    const Finished end = pty.WaitForExit();
    EXPECT_EQ(end.exitStatus, 3);
    // One line on standard error (the terminal's too), and nothing drawn:
    // before it only what takes the cursor to a fresh line, blanks and a
    // carriage return.
    const std::string line = "mvz: " + std::string(c.because) + advice + "\r\n";
    ASSERT_TRUE(end.output.ends_with(line)) << end.output;
    std::string leading = end.output.substr(0, end.output.size() - line.size());
    EXPECT_EQ(leading.find_first_not_of(" \r"), std::string::npos) << leading;
    EXPECT_TRUE(pty.Screen().TrimmedRow(1).starts_with("mvz: ")) << pty.Screen().Dump();
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven()));
    EXPECT_EQ(NamesIn(dir.Path()), before) << "no file made";
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
    EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
  }
}

// Through pipes the output is the same whatever TERM says, or without it.
TEST(TerminalKind, PipesIgnoreTerm) {
  DataDirectory reference;
  const Finished usual = RunWithPipes(reference.Path(), "1\n1\nx\n4\n3\nfim\n");
  ASSERT_EQ(usual.exitStatus, 0);
  ASSERT_NE(usual.output.find("MERVALOZ"), std::string::npos);
  for (const char* term : {"TERM=dumb", "TERM=no-such-terminal", "TERM=screen", "TERM="}) {
    DataDirectory dir;
    const Finished run = RunWithPipes(dir.Path(), "1\n1\nx\n4\n3\nfim\n", {term});
    EXPECT_EQ(run.exitStatus, 0) << term;
    EXPECT_EQ(run.output, usual.output) << term;
    EXPECT_EQ(run.errors, "") << term;
  }
}

}  // namespace
}  // namespace mvz::testing
