// The built program run for real by throwaway users in a shared folder (a
// group folder 2775 and a sticky world-writable one), against what other
// users of the folder, the printer and the system can do to a run. Every
// case is bounded by the test harness (a deadline, then SIGKILL) and checks
// the exit, the message, the terminal modes and every file byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

const std::string Start = "-1       \r\n";
const std::string StartRanking = " 1 -1\r\n";
const std::string Candidate = "114 ANA SOUZA 48/39/7/20\r\n";
const std::string Marker = "-1       \r\n";
const std::string RankingAfter = " 1 114\r\n 2 -1\r\n";

// Road indices of the waits.
constexpr std::size_t NameWait = 59;
constexpr std::size_t PrintWait = 60;

std::string AsTyped(const Lines& road) {
  std::string typed;
  for (const auto& line : road) typed += line + "\r\n";
  return typed;
}

// Everything a case may look at and act on.
struct Scene {
  const ThrowawayUsers& users;
  const SharedFolder& folder;
};

struct Outcome {
  int exitStatus = -1;
  int signal = 0;
};

struct SharingCase {
  const char* what;
  std::function<void(const Scene&)> prepare = {};  // before the program starts
  // How the run is driven. Without one, the whole road is typed on a
  // terminal, or piped when `pipeInput` is set.
  std::function<void(PtySession&, const Scene&)> drive = {};
  std::optional<std::string> pipeInput = {};
  std::vector<std::string> environment = {};
  long addressSpaceLimit = 0;  // RLIMIT_AS, if not 0
  Outcome expected;
  std::string message = {};      // on the terminal (or standard output) when not empty
  std::string diagnostic = {};   // on standard error, for piped runs
  std::string endRegister;
  std::string endRanking;
};

// A pipe to a printer whose reader never reads: its buffer is shrunk to one
// page and filled, so the program's first write finds no room.
class StuckPrinter {
 public:
  explicit StuckPrinter(const std::filesystem::path& path) {
    mkfifo(path.c_str(), 0666);
    chmod(path.c_str(), 0666);
    reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    fcntl(writer, F_SETPIPE_SZ, 4096);
    const std::string filler(512, 'x');
    while (write(writer, filler.data(), filler.size()) > 0) {
    }
    close(writer);
  }
  ~StuckPrinter() { close(reader_); }
  StuckPrinter(const StuckPrinter&) = delete;
  StuckPrinter& operator=(const StuckPrinter&) = delete;

 private:
  int reader_ = -1;
};

constexpr std::string_view PrinterNotice = "Aguardando a impressora... (Ctrl-C encerra)";

// Types the road up to the print question's answer "S", then waits for the
// notice, with the screen blank but for it; then `end` ends the wait.
std::function<void(PtySession&, const Scene&)> StuckAtThePrinter(std::function<void(PtySession&)> end) {
  return [end](PtySession& pty, const Scene& scene) {
    StuckPrinter printer(scene.folder / "spool");
    Answers answers;
    answers.print = "S";
    const Lines road = RoadOf(answers);
    for (std::size_t wait = 0; wait <= PrintWait && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
    ASSERT_TRUE(pty.WaitForOutput(PrinterNotice)) << pty.Screen().Dump();
    pty.WaitUntilWaiting();  // the notice's wait, which a key or a signal ends
    EXPECT_EQ(pty.Screen().Row(25).substr(0, PrinterNotice.size()), PrinterNotice);
    for (int row = 1; row < 25; ++row) {
      EXPECT_EQ(pty.Screen().Row(row).find_first_not_of(' '), std::string::npos)
          << "screen blank while printing, row " << row << "\n" << pty.Screen().Dump();
    }
    end(pty);
    pty.WaitForExit();  // the printer's reader stays until the program has gone
  };
}

std::function<void(PtySession&, const Scene&)> SignalAtTheOpeningScreen(int number) {
  return [number](PtySession& pty, const Scene&) {
    ASSERT_TRUE(pty.WaitUntilWaiting());
    pty.Signal(number);
  };
}

std::string RoadWith(std::size_t at, const std::string& bytes) {
  Lines road = RoadOf(Answers{});
  std::string typed;
  for (std::size_t i = 0; i < road.size(); ++i) {
    if (i == at) typed += bytes;
    typed += road[i] + "\r\n";
  }
  return typed;
}

std::vector<SharingCase> Cases() {
  const std::string printer = "MVZ_PRINTER=spool";
  return {
      {.what = "Ctrl-Z byte in piped input", .pipeInput = RoadWith(3, "\x1a"),
       .expected = {100}, .message = "Runtime error 100", .endRegister = Start, .endRanking = StartRanking},
      {.what = "escape bytes in the register",
       .prepare = [](const Scene& s) {
         s.folder.Write("MVZ.DAD", Start + "\x1b]52;c;cHduZWQ=\x07\x1b[2J 1/2/3/4\r\n", s.users.First(), 0664);
       },
       .pipeInput = AsTyped(RoadOf(Answers{})), .expected = {106}, .message = "Runtime error 106",
       .diagnostic = "MVZ.DAD line 2: \"\\x1B]52;c;cHduZWQ=\\x07\\x1B[2J\" is not a number",
       .endRegister = Start + "\x1b]52;c;cHduZWQ=\x07\x1b[2J 1/2/3/4\r\n" + Candidate + Marker,
       .endRanking = StartRanking},
      {.what = "escape bytes and a backslash in the ranking",
       .prepare = [](const Scene& s) { s.folder.Write("MVZ.SAI", " 1 \x1b]0;x\\\x9b\r\n", s.users.First(), 0664); },
       .pipeInput = AsTyped(RoadOf(Answers{})), .expected = {106}, .message = "Runtime error 106",
       .diagnostic = "MVZ.SAI line 1: \"\\x1B]0;x\\x5C\\x9B\" is not a number",
       .endRegister = Start + Candidate, .endRanking = " 1 \x1b]0;x\\\x9b\r\n"},
      {.what = "memory limit while the register is loaded",
       .prepare = [](const Scene& s) {
         std::string lines = Start;
         lines.reserve(3 * 30'000'000 + Start.size());
         for (int i = 0; i < 30'000'000; ++i) lines += "5\r\n";
         s.folder.Write("MVZ.DAD", lines, s.users.First(), 0664);
       },
       .pipeInput = AsTyped(RoadOf(Answers{})), .addressSpaceLimit = 64L << 20,
       .expected = {203}, .message = "Runtime error 203", .endRegister = "", .endRanking = StartRanking},
      {.what = "printer that takes no data, Ctrl-C", .drive = StuckAtThePrinter([](PtySession& p) { p.Type("\x03"); }),
       .environment = {printer}, .expected = {255}, .message = "^C",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "printer that takes no data, SIGINT",
       .drive = StuckAtThePrinter([](PtySession& p) { p.Signal(SIGINT); }),
       .environment = {printer}, .expected = {255}, .message = "^C",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "printer that takes no data, SIGTERM",
       .drive = StuckAtThePrinter([](PtySession& p) { p.Signal(SIGTERM); }),
       .environment = {printer}, .expected = {-1, SIGTERM},
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "printer that takes no data, SIGHUP",
       .drive = StuckAtThePrinter([](PtySession& p) { p.Signal(SIGHUP); }),
       .environment = {printer}, .expected = {-1, SIGHUP},
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "SIGUSR1", .drive = SignalAtTheOpeningScreen(SIGUSR1), .expected = {-1, SIGUSR1},
       .endRegister = Start, .endRanking = StartRanking},
      {.what = "SIGUSR2", .drive = SignalAtTheOpeningScreen(SIGUSR2), .expected = {-1, SIGUSR2},
       .endRegister = Start, .endRanking = StartRanking},
      {.what = "SIGALRM", .drive = SignalAtTheOpeningScreen(SIGALRM), .expected = {-1, SIGALRM},
       .endRegister = Start, .endRanking = StartRanking},
      {.what = "SIGQUIT", .drive = SignalAtTheOpeningScreen(SIGQUIT), .expected = {-1, SIGQUIT},
       .endRegister = Start, .endRanking = StartRanking},
  };
}

void RunCase(const SharingCase& c, SharedKind kind, const ThrowawayUsers& users) {
  SharedFolder folder(kind, users.First());
  const Scene scene{users, folder};
  if (c.prepare) c.prepare(scene);
  const long limit = c.addressSpaceLimit;
  const auto start = StartAs(users.First());
  auto beforeExec = [limit, start] {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would dump one
    if (limit > 0) {
      const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_AS, &space);
    }
    start();
  };
  Finished end;
  if (c.pipeInput) {
    end = RunWithPipes(folder.Path(), *c.pipeInput, c.environment, beforeExec);
    if (!c.message.empty()) {
      EXPECT_NE(end.output.find(c.message), std::string::npos) << end.output;
    }
    if (!c.diagnostic.empty()) {
      EXPECT_NE(end.errors.find(c.diagnostic), std::string::npos) << end.errors;
    }
    EXPECT_EQ(end.errors.find('\x1b'), std::string::npos) << "no escape byte on standard error";
  } else {
    PtySession pty(folder.Path(), c.environment, false, beforeExec);
    if (c.drive) {
      c.drive(pty, scene);
    } else {
      const Lines road = RoadOf(Answers{});
      for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
    }
    end = pty.WaitForExit();
    if (!c.message.empty()) {
      EXPECT_NE(end.output.find(c.message), std::string::npos) << pty.Screen().Dump();
    }
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "terminal modes given back";
    EXPECT_NE(end.output.find("\x1b[0m\x1b[?25h"), std::string::npos) << "colours reset and cursor shown";
  }
  EXPECT_EQ(end.exitStatus, c.expected.exitStatus);
  EXPECT_EQ(end.signal, c.expected.signal);
  if (!c.endRegister.empty()) {
    EXPECT_EQ(folder.Read("MVZ.DAD"), c.endRegister);
  } else {
    // Too big to compare in a message: its size and its end tell.
    const std::string now = folder.Read("MVZ.DAD");
    EXPECT_EQ(now.substr(now.size() - Candidate.size() - Marker.size()), Candidate + Marker);
  }
  EXPECT_EQ(folder.Read("MVZ.SAI"), c.endRanking);
}

TEST(SharedFolder, WhatOthersDoNeverDamagesLosesOrHangs) {
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << "needs root to make throwaway users";
  const ThrowawayUsers users;
  for (const SharedKind kind : {SharedKind::GroupFolder, SharedKind::StickyFolder}) {
    for (const SharingCase& c : Cases()) {
#if defined(__SANITIZE_ADDRESS__)
      if (c.addressSpaceLimit > 0) continue;  // the sanitizer's shadow memory needs terabytes of address space
#endif
      SCOPED_TRACE(std::string(kind == SharedKind::GroupFolder ? "group folder: " : "sticky folder: ") + c.what);
      RunCase(c, kind, users);
    }
  }
}

}  // namespace
}  // namespace mvz::testing
