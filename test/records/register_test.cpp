// The register as the flow writes it: the candidate line, the end marker,
// and appends that follow the data whatever its end looks like.
#include "mvz/records/register.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>
#include <thread>

#include "data_directory.hpp"
#include "flow/program.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/results/score_sheet.hpp"
#include "records/rebuild_lock.hpp"
#include "records_testing.hpp"
#include "scripted_console.hpp"

namespace mvz::records {
namespace {

using testing::DataDirectory;
using testing::RunErrorOf;
using testing::ScriptedConsole;
using testing::StartingRegister;
using testing::Typed;

constexpr std::string_view EndMarker = "-1       \r\n";

struct Scores {
  std::int16_t logic, reasoning, memory, knowledge;
};

class RegisterTest : public ::testing::Test {
 protected:

  void Register(std::string_view typed, Scores scores) {
    state.logicScore = scores.logic;
    state.reasoningScore = scores.reasoning;
    state.memoryScore = scores.memory;
    state.knowledgeScore = scores.knowledge;
    results::ComputeTotals(state);
    ScriptedConsole console(typed);
    flow::RegisterCandidate(state, directory.Fd(), console.Console());
  }

  // What was typed on the blank screen.
  std::string AppendMarker(std::string_view typed = "\n") {
    Ranking ranking(directory.Fd());  // as at start-up
    ScriptedConsole console(typed);
    return flow::AppendEndMarker(records::EndMarkerLineOf(-1), ranking, console.Console()).blankScreenLine;
  }

  DataDirectory directory;
  RunState state;
};

// What a candidate line looks like: total, name as typed (at most 22
// characters), and the four section scores.
TEST_F(RegisterTest, CandidateLineHoldsTotalNameAndSectionScores) {
  const struct {
    std::string typed;
    Scores scores;
    std::string line;
    std::string name;
  } cases[] = {
      {"CANDIDATO UM", {40, 21, 5, 14}, "80 CANDIDATO UM 40/21/5/14", "CANDIDATO UM"},
      {"", {20, 12, 3, 2}, "37  20/12/3/2", ""},
      {"X", {0, 0, 0, 0}, "0 X 0/0/0/0", "X"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", {2, 3, 1, 2}, "8 ABCDEFGHIJKLMNOPQRSTUV 2/3/1/2",
       "ABCDEFGHIJKLMNOPQRSTUV"},
      {" A/B 12 ", {48, 39, 7, 20}, "114  A/B 12  48/39/7/20", " A/B 12 "},
      {"JOSÉ D'ÁVILA", {10, 0, 0, 0}, "10 JOSÉ D'ÁVILA 10/0/0/0", "JOSÉ D'ÁVILA"},
      // 21 letters, then two-byte characters: the 22nd is kept whole.
      {"AAAAAAAAAAAAAAAAAAAAAÃÕ", {0, 3, 0, 0}, "3 AAAAAAAAAAAAAAAAAAAAAÃ 0/3/0/0",
       "AAAAAAAAAAAAAAAAAAAAAÃ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    directory.Write("MVZ.DAD", StartingRegister);
    Register(Typed({c.typed}), c.scores);
    EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(StartingRegister) + c.line + "\r\n");
    EXPECT_EQ(state.CandidateName, c.name);
  }
}

TEST_F(RegisterTest, NamePromptIsWhiteAtRow12AndTheNameEchoesInGreen) {
  ScriptedConsole run(Typed({"ANA"}));
  run.Console().ClearScreen();
  run.Console().SetTextColor(Colour::White);
  flow::RegisterCandidate(state, directory.Fd(), run.Console());
  run.Console().Flush();

  const auto asked = run.ScreenAtWait(0);
  EXPECT_EQ(asked->Text(16, 12, 30), "Qual o Seu Nome (22 Carac.) : ");
  EXPECT_EQ(asked->Colour(16, 12), 15);
  EXPECT_EQ(asked->Colour(44, 12), 15);  // the colon
  EXPECT_EQ(asked->TrimmedRow(11), "");
  EXPECT_EQ(asked->CursorColumn(), 46);
  EXPECT_EQ(asked->CursorRow(), 12);

  const auto typed = run.FinalScreen();
  EXPECT_EQ(typed->Text(46, 12, 3), "ANA");
  EXPECT_EQ(typed->Colour(46, 12), 2);
}

TEST_F(RegisterTest, EndMarkerIsMinusOneAndSevenSpacesAfterTheCandidate) {
  Register(Typed({"ANA"}), {2, 3, 1, 0});
  EXPECT_EQ(AppendMarker(Typed({"whatever is typed"})), "whatever is typed");
  EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(StartingRegister) + "6 ANA 2/3/1/0\r\n" + std::string(EndMarker));
}

TEST_F(RegisterTest, EndMarkerWaitsForTheLineWithoutAPrompt) {
  ScriptedConsole run(Typed({"ok"}));
  run.Console().ClearScreen();
  run.Console().SetTextColor(Colour::LightCyan);
  Ranking ranking(directory.Fd());  // as at start-up
  flow::AppendEndMarker(records::EndMarkerLineOf(-1), ranking, run.Console());
  run.Console().Flush();
  ASSERT_EQ(run.Waits(), 1U);
  const auto waiting = run.ScreenAtWait(0);
  EXPECT_EQ(waiting->TrimmedRow(1), "");
  EXPECT_EQ(waiting->CursorColumn(), 1);
  EXPECT_EQ(waiting->CursorRow(), 1);
  EXPECT_EQ(run.FinalScreen()->Colour(1, 1), 11);
}

// The end of the old data decides where an appended line goes: the register
// is cut at the first character 26 among its last 128 bytes, so that the new
// line follows the data directly, and a last line without its line end is
// given one (CR LF, as every line ends).
TEST_F(RegisterTest, AppendFollowsTheDataDirectly) {
  const std::string before128 = "\x1a" + std::string(125, 'x') + "\r\n";  // mark 128 bytes from the end
  const std::string before129 = "\x1a" + std::string(126, 'x') + "\r\n";  // mark 129 bytes from the end
  const std::string hundredAfter = std::string(98, 'y') + "\r\n";
  const std::string candidate = "80 ANA 1/2/3/4\r\n";
  const struct {
    const char* what;
    std::string register_;
    std::string kept;
  } cases[] = {
      {"whole last line", "-1       \r\n", "-1       \r\n"},
      {"empty register", "", ""},
      {"no line end", "-1       ", "-1       \r\n"},
      {"carriage return only", "-1       \r", "-1       \r\n"},
      {"register ending in a mark", "-1       \r\n\x1a", "-1       \r\n"},
      {"register of a mark alone", "\x1a", ""},
      {"mark right after the data", "-1       \x1a", "-1       \r\n"},
      {"mark right after a carriage return", "-1       \r\x1a", "-1       \r\n"},
      {"mark with 100 bytes after it", "-1       \r\n\x1a" + hundredAfter.substr(1), "-1       \r\n"},
      {"first of several marks", "-1       \r\n\x1a\x1aJUNK\x1a", "-1       \r\n"},
      {"two marks in the last 128 bytes", "-1       \r\n" + candidate + "\x1a" + std::string(40, 'z') + "\x1a" +
                                              std::string(40, 'w'),
       "-1       \r\n" + candidate},
      {"a far mark and a near one", "-1       \r\n\x1a" + std::string(200, 'f') + "\r\n" + candidate + "\x1azz",
       "-1       \r\n\x1a" + std::string(200, 'f') + "\r\n" + candidate},
      {"mark 128 bytes from the end", "-1       \r\n" + before128, "-1       \r\n"},
      {"mark 129 bytes from the end", "-1       \r\n" + before129, "-1       \r\n" + before129},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write("MVZ.DAD", c.register_);
    AppendMarker();
    EXPECT_EQ(directory.Read("MVZ.DAD"), c.kept + std::string(EndMarker));
    EXPECT_TRUE(testing::RebuildLockIsFree(directory.Path())) << "the cut's lock is let go";
  }
}

// Where another run holds the rebuild's lock past its patience, the end is
// not cut (that could take a line appended meanwhile): the mark and what
// follows it become blanks ending in CR LF, a blank line the readers pass
// over, and the line follows.
TEST_F(RegisterTest, WithoutTheLockAMarkIsBlankedToALineEnd) {
  const struct {
    const char* what;
    std::string register_;
    std::string kept;
  } cases[] = {
      {"mark after the last line", "-1       \r\n\x1a", "-1       \r\n\r\n"},
      {"mark right after the data", "-1       \x1a", "-1       \r\n"},
      {"mark and junk", "-1       \r\n\x1aJUNK", "-1       \r\n   \r\n"},
  };
  // The lock is waited for as long as the run's patience, whatever it is.
  for (const int patienceMs : {LockPatienceMs, 150}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", patience " + std::to_string(patienceMs) + " ms");
      directory.Write("MVZ.DAD", c.register_);
      const int other = testing::HoldRebuildLock(directory.Path());
      ASSERT_GE(other, 0);
      int waitedMs = 0;
      const auto appended = AppendCandidate(
          directory.Fd(), "80 ANA 1/2/3/4\r\n", [&waitedMs](int pauseMs) { waitedMs += pauseMs; }, patienceMs);
      close(other);
      EXPECT_GE(waitedMs, patienceMs) << "the lock was waited for";
      EXPECT_LT(waitedMs, patienceMs + LongestLockPauseMs) << "and no longer";
      EXPECT_EQ(directory.Read("MVZ.DAD"), c.kept + "80 ANA 1/2/3/4\r\n");
    }
  }
}

// Candidates appending at once to a register that ends in a mark: one cuts
// it, under the lock; none loses a line, and none is glued to another.
TEST(RegisterAppends, AtOnceAfterAMarkLoseNoLine) {
  constexpr int Candidates = 6;
  for (int round = 0; round < 5; ++round) {
    DataDirectory directory;
    directory.Write("MVZ.DAD", "-1       \r\n\x1a" + std::string(60, 'j'));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < Candidates; ++c) {
      children.push_back(testing::StartChild([&, c] {
        char go = 0;
        close(ready[1]);
        (void)!read(ready[0], &go, 1);  // all start together
        AppendCandidate(directory.Fd(), std::to_string(c) + " C" + std::to_string(c) + " 0/0/0/0\r\n").Finish();
      }));
    }
    close(ready[0]);
    close(ready[1]);  // the start
    for (const pid_t child : children) EXPECT_EQ(testing::ExitStatusOf(child), 0);
    const std::string now = directory.Read("MVZ.DAD");
    ASSERT_TRUE(now.starts_with("-1       \r\n")) << now;
    std::multiset<std::string> lines;
    for (const auto& line : testing::LinesOf(now.substr(11))) lines.insert(line);
    std::multiset<std::string> expected;
    for (int c = 0; c < Candidates; ++c) expected.insert(std::to_string(c) + " C" + std::to_string(c) + " 0/0/0/0");
    EXPECT_EQ(lines, expected) << now;
    EXPECT_EQ(now.find('\x1a'), std::string::npos) << now;
  }
}

// A last line without its end may be another candidate's line in the middle
// of its write (a reader can see the first part of it): once it is whole, the
// new line follows it directly, with no line end of ours and no blank line.
TEST_F(RegisterTest, LineStillBeingWrittenIsNotGivenALineEndOfOurs) {
  directory.Write("MVZ.DAD", "-1       \r\n80 ANA 1/2");
  const std::string path = (directory.Path() / "MVZ.DAD").string();
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
  // The other candidate ends its write once this run has read the end.
  std::jthread other([&] {
    pollfd read{watch, POLLIN, 0};
    if (poll(&read, 1, 5000) != 1) return;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 && write(fd, "/3/4\r\n", 6) == 6) close(fd);
  });
  AppendMarker();
  other.join();
  close(watch);
  EXPECT_EQ(directory.Read("MVZ.DAD"), "-1       \r\n80 ANA 1/2/3/4\r\n" + std::string(EndMarker));
}

// A register gone missing since start-up is run-time error 2 before anything
// is asked or written, and it is never created.
TEST_F(RegisterTest, MissingRegisterIsErrorTwoAndStaysMissing) {
  const struct {
    const char* what;
    std::function<void()> action;
  } cases[] = {
      {"RegisterCandidate", [&] { Register("", {}); }},
      {"AppendEndMarker", [&] { AppendMarker(""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Remove("MVZ.DAD");
    const auto error = RunErrorOf(c.action);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), ErrorCode::FileNotFound);
    EXPECT_FALSE(directory.Exists("MVZ.DAD"));
  }
}

// A disk that fills up part-way through the line: the register keeps no
// piece of it, and the run ends with run-time error 101.
TEST_F(RegisterTest, FailedAppendLeavesNoPartialLine) {
  const std::string before = "-1       \r\n80 ANA 40/21/5/14\r\n-1       ";  // last line unended
  const struct {
    const char* what;
    std::function<void()> append;
  } cases[] = {
      {"candidate line", [&] { Register(Typed({"CANDIDATO"}), {40, 21, 5, 14}); }},
      {"end marker", [&] { AppendMarker(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write("MVZ.DAD", before);
    const int status = testing::RunInChild([&] {
      testing::LimitFileSize(before.size() + 5);
      c.append();
    });
    EXPECT_EQ(status, 101);
    EXPECT_EQ(directory.Read("MVZ.DAD"), before);
  }
}

// The register is held open only until its new line is on the disk, not
// for the rest of the test.
TEST_F(RegisterTest, FinishedAppendLetsTheRegisterGo) {
  PendingAppend appended = AppendCandidate(directory.Fd(), "0 ANA 0/0/0/0\r\n");
  const int held = appended.Descriptor();
  ASSERT_GE(fcntl(held, F_GETFD), 0);
  appended.Finish();
  EXPECT_EQ(fcntl(held, F_GETFD), -1) << "descriptor " << held << " still open";
  EXPECT_EQ(directory.Read("MVZ.DAD"), std::string(StartingRegister) + "0 ANA 0/0/0/0\r\n");
}

}  // namespace
}  // namespace mvz::records
