// The built program driven through pipes, as scripts and most users' tests
// drive it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "scripted_console.hpp"

namespace mvz::testing {
namespace {

// Feeds the built program scripted lines on standard input and checks its exit status, its
// captured output and, in most tests, the data files afterwards. Each script runs in a new
// DataDirectory, so no run sees another's files. This pattern includes the final line feed and is
// used with regex_match, so it accepts nothing before or after the error line.
const std::regex RunTimeErrorLine(R"(Runtime error (\d\d\d) at [0-9A-F]{4}:[0-9A-F]{4}\.\n)");

TEST(ProgramThroughPipes, LeavingChoicesEndWithStatusZeroAndUntouchedFiles) {
  const char* scripts[] = {
      "3\nfim\n", "0\nfim\n", "-1\nfim\n",
      "1\n4\n3\nfim\n",     // help, back, leave
      "1\n0\nfim\n", "1\n5\nfim\n", "1\n-1\nfim\n",
      "1\n1\nx\n2\nx\n3\nx\n0\nfim\r\n",  // every page, CRLF at the end
  };
  for (const char* script : scripts) {
    DataDirectory dir;
    const Finished run = RunWithPipes(dir.Path(), script);
    EXPECT_EQ(run.exitStatus, 0) << script;
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister) << script;
    EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking) << script;
    EXPECT_FALSE(dir.Exists("LPT1")) << "a run that never prints leaves no spool file";
    EXPECT_TRUE(run.errors.empty()) << run.errors;
  }
}

TEST(ProgramThroughPipes, MissingDataFileIsRunTimeError2AndNothingElse) {
  for (const char* missing : {"MVZ.DAD", "MVZ.SAI"}) {
    DataDirectory dir;
    dir.Remove(missing);
    const Finished run = RunWithPipes(dir.Path(), "3\nfim\n");
    EXPECT_EQ(run.exitStatus, 2) << missing;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.output, match, RunTimeErrorLine)) << run.output;
    // The message pads the number to three digits, while the exit status is plain 2.
    EXPECT_EQ(match[1], "002");
  }
}

TEST(ProgramThroughPipes, EndOfInputIsRunTimeError100AndNeverHangs) {
  // The empty script covers input that ends before the first answer.
  const char* scripts[] = {"", "1\n", "1\n2\n", "3\n"};
  for (const char* script : scripts) {
    DataDirectory dir;
    const Finished run = RunWithPipes(dir.Path(), script);
    EXPECT_EQ(run.exitStatus, 100) << script;
    EXPECT_NE(run.output.find("Runtime error 100 at "), std::string::npos) << script;
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
  }
}

TEST(ProgramThroughPipes, RunTimeErrorMessageStaysReadable) {
  DataDirectory dir;
  const Finished run = RunWithPipes(dir.Path(), "1\n");  // ends invisibly at the help menu
  // Plays the captured bytes back into a screen, so that position and colour can be checked: the
  // text is read from column 1 of row 17, 21 characters long.
  VtScreen screen(run.output);
  EXPECT_EQ(screen.Text(1, 17, 21), "Runtime error 100 at ") << "where the menu waited";
  EXPECT_EQ(screen.Colour(1, 17), 7) << "not in the menu's invisible black";
  EXPECT_TRUE(run.output.ends_with("\x1b[0m\x1b[?25h")) << "colours reset and cursor shown last";
}

// A screen whose writes fail (a full device, a terminal gone with an error)
// is a console operation that failed: the run ends at once with the disk
// write error, and a test typed ahead is not taken on blindly.
TEST(ProgramThroughPipes, AScreenThatFailsItsWritesEndsTheRun) {
  DataDirectory dir;
  const Finished run = RunWithPipes(dir.Path(), Typed(RoadOf(Answers{})), {}, [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(90);
    close(full);
  });
  EXPECT_EQ(run.exitStatus, 101);
  EXPECT_NE(run.errors.find("mvz: "), std::string::npos) << run.errors;
  EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister) << "no test taken on past a screen nobody sees";
  EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
}

}  // namespace
}  // namespace mvz::testing
