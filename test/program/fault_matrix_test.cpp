// Every data-file and printer operation made to fail in turn, during a whole
// test run of the built program on a real terminal: the run-time error, the
// exit status, the terminal given back, and the exact state of both files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/printer.hpp"

namespace mvz::testing {
namespace {

// The register line the scripted candidate leaves, 26 bytes with its CR LF; the marker below takes
// 11. The file size limits of the cases are worked out from these lengths, so both must match what
// the program writes to the byte.
const std::string Candidate = "114 ANA SOUZA 48/39/7/20\r\n";
const std::string Marker = "-1       \r\n";
// Register lines are only read for their first number, so short hand-made
// lines like these make a ranking longer than the register itself.
const std::string ShortLines = [] {
  // One marker of 11 bytes and 100 lines of 3 bytes make 311 bytes.
  std::string lines = Marker;
  for (int i = 0; i < 100; ++i) lines += "5\r\n";
  return lines;
}();

// Road indices of the waits the faults are timed by.
constexpr std::size_t LastKnowledgeAnswer = 58;
// By this wait the candidate's line is already in the register, but the end marker is not: taking
// the ranking away here still leaves candidate and marker recorded, while taking it away at the
// earlier wait leaves the candidate's line alone.
constexpr std::size_t VerdictWait = 61;

// The one file that must not exist when the run is over; its expected content is then not
// compared.
enum class Absent { None, Register, Ranking };

// The cases name their fields with designated initializers, which must follow the order of
// declaration, so moving a field here means reordering the cases that set it.
struct FaultCase {
  const char* what;
  std::string startRegister = std::string(StartingRegister);
  std::string startRanking = std::string(StartingRanking);
  std::function<void(const DataDirectory&)> prepare = {};   // before the program starts
  // An index into the typed answers, counted from 0; the action is done while the program waits
  // for that answer.
  std::size_t actAtWait = 0;                                  // 0: no action during the run
  std::function<void(const DataDirectory&)> act = {};         // at that wait
  long fileSizeLimit = 0;                                     // RLIMIT_FSIZE, if not 0
  bool readOnlyDirectory = false;
  std::string printer = {};                                   // MVZ_PRINTER, with "S" to print
  // Expected twice: as the exit status of the process and as the three-digit number in the
  // message, so 2 is shown as 002.
  int code;
  std::string endRegister;
  std::string endRanking;
  Absent absent = Absent::None;
  std::string diagnostic = {};  // expected on the terminal after the message
  // When false, the output may not hold a single escape byte; when true, the screen must have been
  // left before the message.
  bool drawn = true;            // false: the failure comes before anything is drawn
};

void Drop(const DataDirectory& dir, const char* name) { dir.Remove(name); }

std::vector<FaultCase> Cases() {
  const std::string start(StartingRegister);
  const std::string ranking(StartingRanking);
  // The expected register tells how far a run came: unchanged before the candidate is recorded,
  // then with the candidate's line, then with the marker too once the rebuild is reached. A limit
  // of start + 10 lets only 10 of the candidate's 26 bytes in, yet the register must end as it
  // began, so a half-written line has to be taken back. For the long register the limit is 311 +
  // 26 + 11 + 40 = 388 bytes: the register fits and only the new ranking runs into it.
  return {
      {.what = "register missing at start-up", .prepare = [](auto& d) { Drop(d, "MVZ.DAD"); },
       .code = 2, .endRegister = "", .endRanking = ranking, .absent = Absent::Register,
       .diagnostic = "mvz: MVZ.DAD in ", .drawn = false},
      {.what = "ranking missing at start-up", .prepare = [](auto& d) { Drop(d, "MVZ.SAI"); },
       .code = 2, .endRegister = start, .endRanking = "", .absent = Absent::Ranking,
       .diagnostic = "mvz: MVZ.SAI in ", .drawn = false},
      {.what = "register removed before the name", .actAtWait = LastKnowledgeAnswer,
       .act = [](auto& d) { Drop(d, "MVZ.DAD"); },
       .code = 2, .endRegister = "", .endRanking = ranking, .absent = Absent::Register,
       .diagnostic = "mvz: MVZ.DAD in "},
      {.what = "ranking removed before the result screen", .actAtWait = LastKnowledgeAnswer,
       .act = [](auto& d) { Drop(d, "MVZ.SAI"); },
       .code = 2, .endRegister = start + Candidate, .endRanking = "", .absent = Absent::Ranking,
       .diagnostic = "mvz: MVZ.SAI in "},
      {.what = "register removed before the end marker", .actAtWait = VerdictWait,
       .act = [](auto& d) { Drop(d, "MVZ.DAD"); },
       .code = 2, .endRegister = "", .endRanking = ranking, .absent = Absent::Register},
      {.what = "ranking removed before the rebuild", .actAtWait = VerdictWait,
       .act = [](auto& d) { Drop(d, "MVZ.SAI"); },
       .code = 2, .endRegister = start + Candidate + Marker, .endRanking = "", .absent = Absent::Ranking,
       .diagnostic = "mvz: MVZ.SAI in "},
      {.what = "register line not a number", .startRegister = start + "abc 1/2/3/4\r\n",
       .code = 106, .endRegister = start + "abc 1/2/3/4\r\n" + Candidate + Marker, .endRanking = ranking,
       .diagnostic = "MVZ.DAD line 2"},
      {.what = "ranking line not a number", .startRanking = " 1 x\r\n",
       .code = 106, .endRegister = start + Candidate, .endRanking = " 1 x\r\n",
       .diagnostic = "MVZ.SAI line 1"},
      {.what = "ranking a folder, refused at start-up",
       .prepare = [](auto& d) { Drop(d, "MVZ.SAI"); std::filesystem::create_directory(d.Path() / "MVZ.SAI"); },
       .code = 5, .endRegister = start, .endRanking = "", .diagnostic = "mvz: MVZ.SAI in ", .drawn = false},
      {.what = "candidate line cut by the file size limit",
       .fileSizeLimit = static_cast<long>(start.size()) + 10,
       .code = 101, .endRegister = start, .endRanking = ranking, .diagnostic = "mvz: MVZ.DAD in "},
      {.what = "end marker cut by the file size limit",
       .fileSizeLimit = static_cast<long>(start.size() + Candidate.size()) + 5,
       .code = 101, .endRegister = start + Candidate, .endRanking = ranking, .diagnostic = "mvz: MVZ.DAD in "},
      {.what = "new ranking cut by the file size limit", .startRegister = ShortLines,
       .fileSizeLimit = static_cast<long>(ShortLines.size() + Candidate.size() + Marker.size()) + 40,
       .code = 101, .endRegister = ShortLines + Candidate + Marker, .endRanking = ranking,
       .diagnostic = "mvz: MVZ.SAI"},
      {.what = "read-only directory, refused before the first section", .readOnlyDirectory = true,
       .code = 5, .endRegister = start, .endRanking = ranking,
       .diagnostic = "mvz: MVZ.SAI"},
      {.what = "printer out of paper", .printer = "/dev/full",
       .code = 159, .endRegister = start + Candidate, .endRanking = ranking,
       .diagnostic = "mvz: printer /dev/full: "},
      {.what = "printer pipe without a reader", .prepare = [](auto& d) { mkfifo((d.Path() / "spool").c_str(), 0600); },
       .printer = "spool", .code = 160, .endRegister = start + Candidate, .endRanking = ranking,
       .diagnostic = "mvz: printer spool: "},
      {.what = "printer path that cannot be opened", .printer = "/nonexistent/LPT1",
       .code = 160, .endRegister = start + Candidate, .endRanking = ranking,
       .diagnostic = "mvz: printer /nonexistent/LPT1: "},
  };
}

// Each case gets its own directory and its own run. An ASSERT that fails leaves the whole
// function, so the cases after it are not run; an EXPECT lets them go on.
TEST(FaultMatrix, EveryFailureEndsTheRunCleanlyAndLeavesTheFilesAsTheyWere) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  const std::regex message(R"(Runtime error (\d\d\d) at [0-9A-F]{4}:[0-9A-F]{4}\.)");
  for (const FaultCase& fault : Cases()) {
    SCOPED_TRACE(fault.what);
    DataDirectory dir;
    // Both files are written before the preparation, which may then remove or replace them.
    dir.Write("MVZ.DAD", fault.startRegister);
    dir.Write("MVZ.SAI", fault.startRanking);
    if (fault.prepare) fault.prepare(dir);

    // Permission bits do not hold root back, so under root the read-only case would not fail
    // unless the program ran as another user.
    const bool dropPrivileges = fault.readOnlyDirectory && geteuid() == 0;
    if (fault.readOnlyDirectory) {
      if (dropPrivileges) {
        // Root writes anywhere: the program runs as nobody, owning its files.
        for (const char* name : {"MVZ.DAD", "MVZ.SAI"}) {
          // With the files its own, the program can be refused only by the directory.
          ASSERT_EQ(chown((dir.Path() / name).c_str(), 65534, 65534), 0);
        }
      }
      // Without write permission on the directory no file can be created, renamed or removed in
      // it, though the files already there can still be opened.
      ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    }
    const long limit = fault.fileSizeLimit;
    // Takes plain copies of what it needs. It changes limits and user for the process it runs in,
    // which must be the child and not the test itself.
    auto beforeExec = [limit, dropPrivileges] {
      if (limit > 0) {
        // The limit outlives the exec and holds for each file by itself. A write crossing it is
        // cut short there, and a further one fails with EFBIG and raises SIGXFSZ, which must not
        // kill the program if it is to exit with 101.
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      if (dropPrivileges) {
        // Opened while still root: the build tree may be out of nobody's reach.
        const int program = open(ProgramPath().c_str(), O_RDONLY | O_CLOEXEC);
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (program < 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        char* const arguments[] = {const_cast<char*>("mvz"), nullptr};
        // Returns only on failure, so the exit with 127 below is not reached after a good start.
        fexecve(program, arguments, environ);
        _exit(127);
      }
    };
    Answers answers;
    std::vector<std::string> environment;
    // Must come before the road is built, since the answer to the print question is part of it.
    if (!fault.printer.empty()) {
      answers.print = "S";
      environment.push_back("MVZ_PRINTER=" + fault.printer);
    }
    const Lines road = RoadOf(answers);

    PtySession pty(dir.Path(), environment, false, beforeExec);
    // Typing stops as soon as the program no longer comes to a wait, so the answers left over
    // after a failure are not sent.
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      // Done while the program is waiting and before its answer is typed, so the file is changed
      // before the program can go on.
      if (fault.act && wait == fault.actAtWait) fault.act(dir);
      pty.Type(road[wait] + "\r");
    }
    const Finished end = pty.WaitForExit();
    // Given back before the first ASSERT below can leave the function, because a directory without
    // write permission cannot be emptied.
    if (fault.readOnlyDirectory) chmod(dir.Path().c_str(), 0755);

    EXPECT_EQ(end.exitStatus, fault.code);
    std::smatch found;
    const std::string& out = pty.Output();
    // On failure only the last 400 characters are printed, where the end of the run is.
    ASSERT_TRUE(std::regex_search(out, found, message)) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_EQ(std::stoi(found[1]), fault.code);
    bool shown = false;
    for (int row = 1; row <= 25 && !shown; ++row) {
      const std::string text = pty.Screen().Row(row);
      const auto at = text.find("Runtime error ");
      if (at == std::string::npos) continue;
      shown = true;
      // On the terminal's own screen, where it stays after the end: plain
      // text at the start of a line, then the standard-error line, and the
      // rest as it was before the program (this terminal's was blank).
      EXPECT_EQ(at, 0u);
      EXPECT_EQ(pty.Screen().Colour(1, row), -1);
      // Row 25 is the last, so a message there has no row below it to look at.
      if (!fault.diagnostic.empty() && row < 25) {
        const std::string next = pty.Screen().Row(row + 1);
        EXPECT_TRUE(next.starts_with("mvz: ")) << pty.Screen().Dump();
        EXPECT_NE(next.find(fault.diagnostic), std::string::npos) << pty.Screen().Dump();
      }
      // First blank row after the message. With the message on row 1 and its diagnostic on row 2
      // this becomes 3, and rows 3 to 25 must be empty; a diagnostic that runs over several rows
      // is passed over whole.
      int blankFrom = row + 1;
      while (blankFrom <= 25 && !pty.Screen().TrimmedRow(blankFrom).empty()) ++blankFrom;
      for (int other = 1; other <= 25; ++other) {
        if (other < row || other >= blankFrom) {
          EXPECT_EQ(pty.Screen().TrimmedRow(other), "") << other;
        }
      }
    }
    // The message may be in the output and still not on the screen, for instance when it was
    // written before the alternate screen was left.
    EXPECT_TRUE(shown) << pty.Screen().Dump();
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "terminal modes given back";
    if (fault.drawn) {
      const auto left = out.rfind("\x1b[0m\x1b[?25h");
      ASSERT_NE(left, std::string::npos) << "colours reset and cursor shown";
      // If the screen is not left after the reset, find gives npos, the largest value, and the
      // comparison fails as it should.
      EXPECT_LT(out.find("\x1b[?1049l", left), out.find("Runtime error ")) << "the message after the screen";
    } else {
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << "nothing but the message";
    }

    EXPECT_EQ(dir.Exists("MVZ.DAD"), fault.absent != Absent::Register);
    if (fault.absent != Absent::Register) {
      EXPECT_EQ(dir.Read("MVZ.DAD"), fault.endRegister);
    }
    // In the case where the ranking is a folder there is no content to read, so the comparison is
    // passed over.
    if (fault.absent != Absent::Ranking && std::filesystem::is_regular_file(dir.Path() / "MVZ.SAI")) {
      EXPECT_EQ(dir.Read("MVZ.SAI"), fault.endRanking);
    }
    if (fault.absent == Absent::Ranking) {
      EXPECT_FALSE(dir.Exists("MVZ.SAI"));
    }
    EXPECT_FALSE(dir.HoldsATemporaryRanking()) << "no new ranking left behind under a name of its own";
  }
}

// A printer pipe whose reader goes away between two writes: the next write
// is a write fault.
TEST(FaultMatrix, PrinterPipeWhoseReaderHasGoneIsWriteFault) {
  // Otherwise the write to the broken pipe would kill the test process instead of failing with
  // EPIPE.
  signal(SIGPIPE, SIG_IGN);
  DataDirectory dir;
  const auto fifo = dir.Path() / "spool";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Without O_NONBLOCK this open would block until a writer came. The reader has to be there
  // before the first line is written.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  terminal::Printer printer(fifo.string());
  // Stays in the pipe's buffer; it is not read, and shows that the printer worked while a reader
  // was there.
  printer.WriteLine("first line");
  close(reader);
  try {
    printer.WriteLine("second line");
    ADD_FAILURE() << "the write to a pipe without a reader succeeded";
  } catch (const RunError& error) {
    EXPECT_EQ(error.ExitStatus(), 160);
  }
}

}  // namespace
}  // namespace mvz::testing
