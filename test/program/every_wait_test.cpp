// Every kind of wait answers the keys and signals alike: at a line, at a
// printer that takes nothing, at the rebuild's lock another run holds, and
// at a register or a lock file another holds a lease on, Ctrl-C, SIGTERM
// and SIGHUP end the run within a second with the files whole; Ctrl-Z
// stops it at once and fg brings its picture back; Ctrl-L and a resize
// redraw it, the notice on the last row of the window. Once the wait is
// over its notice is on no later screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "holding_child.hpp"
#include "program_run.hpp"
#include "scripted_console.hpp"
#include "stuck_printer.hpp"

namespace mvz::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The runs are in the C locale: the notices are in English.
constexpr std::string_view PrinterNotice = "Waiting for the printer... (Ctrl-C ends the wait)";
constexpr std::string_view LockNotice = "Waiting for another candidate to finish... (Ctrl-C ends the wait)";
// How soon a wait must act on a key or a signal.
constexpr auto Promptly = std::chrono::seconds(1);

enum class Wait { Line, Printer, Lock, LeasedRegister, LeasedLockFile };
enum class Act { CtrlC, Sigterm, Sighup, CtrlZThenFg, CtrlL, Resize };

std::string NameOf(Wait wait) {
  switch (wait) {
    case Wait::Line: return "Line";
    case Wait::Printer: return "Printer";
    case Wait::Lock: return "Lock";
    case Wait::LeasedRegister: return "LeasedRegister";
    case Wait::LeasedLockFile: return "LeasedLockFile";
  }
  return "?";
}

std::string NameOf(Act act) {
  switch (act) {
    case Act::CtrlC: return "CtrlC";
    case Act::Sigterm: return "Sigterm";
    case Act::Sighup: return "Sighup";
    case Act::CtrlZThenFg: return "CtrlZThenFg";
    case Act::CtrlL: return "CtrlL";
    case Act::Resize: return "Resize";
  }
  return "?";
}

// A read lease (F_SETLEASE) on `file`, held by a process that ignores the
// kernel's every request to break it: an open for writing that would wait
// in the kernel meets a busy file instead. Let go with the object.
class Lease {
 public:
  explicit Lease(const std::filesystem::path& file)
      : holder_([&file] {
          signal(SIGIO, SIG_IGN);  // the request to break the lease, ignored
          const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
          return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        }) {}
  [[nodiscard]] bool Held() const { return holder_.Held(); }
  void Release() { holder_.Release(); }

 private:
  HoldingChild holder_;
};

// The rebuild's lock taken by another run (an open file description lock
// on the lock file); let go with the object.
class HeldRebuildLock {
 public:
  explicit HeldRebuildLock(const std::filesystem::path& folder)
      : fd_(open((folder / "MVZ.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~HeldRebuildLock() { Release(); }
  HeldRebuildLock(const HeldRebuildLock&) = delete;
  HeldRebuildLock& operator=(const HeldRebuildLock&) = delete;
  [[nodiscard]] bool Held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

bool AnywhereOn(const VtScreen& screen, int rows, std::string_view text) {
  for (int row = 1; row <= rows; ++row) {
    if (screen.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Polls `done` (with what the program sent taken in) until it holds or
// `limit` passes; how long it took, or nothing.
std::optional<Clock::duration> Within(PtySession& pty, Clock::duration limit, const std::function<bool()>& done) {
  const auto start = Clock::now();
  while (Clock::now() - start < limit) {
    pty.ReadOutput();
    if (done()) return Clock::now() - start;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pty.ReadOutput();
  if (done()) return Clock::now() - start;
  return std::nullopt;
}

class EveryWait : public ::testing::TestWithParam<std::tuple<Wait, Act, int>> {};

TEST_P(EveryWait, ActsOnEveryKeyAndSignalPromptlyWithTheFilesWhole) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  // Named one by one: clang before 16 lets no lambda capture a structured binding.
  const Wait wait = std::get<0>(GetParam());
  const Act act = std::get<1>(GetParam());
  const int rows = std::get<2>(GetParam());
  Answers answers;
  if (wait == Wait::Printer) answers.print = "S";
  const Lines road = RoadOf(answers);
  // Where the run waits: before the line of `at` is typed (Line), or once it
  // has been typed (the others).
  const std::size_t at = wait == Wait::Line             ? 0
                         : wait == Wait::Printer        ? road.size() - 4  // the print question
                         : wait == Wait::LeasedRegister ? 0                // the choice: the check before the test
                                                        : road.size() - 2;  // the line before the end marker
  // What a run that ends there has recorded: nothing before the test, the
  // candidate's line at the printer, both lines at the rebuild.
  const std::size_t linesRecorded = wait == Wait::Printer ? 1 : (wait == Wait::Lock || wait == Wait::LeasedLockFile) ? 2 : 0;

  DataDirectory expectedDir;
  const std::string printout = (expectedDir.Path() / "printout").string();
  const auto expected = RunWholeProgram(Typed(road), expectedDir, answers.print == "S" ? printout : std::string());
  ASSERT_EQ(expected.exitStatus, 0);

  DataDirectory dir;
  std::optional<StuckPrinter> printer;
  if (wait == Wait::Printer) printer.emplace(dir.Path() / "spool");
  if (wait == Wait::LeasedLockFile) {
    // Made by another candidate's run, as the program makes it beside a
    // register only its owner may write.
    HeldRebuildLock(dir.Path()).Release();
    ASSERT_EQ(chmod((dir.Path() / "MVZ.LCK").c_str(), 0600), 0);
  }
  const bool stopsAndGoesOn = act == Act::CtrlZThenFg;
  PtySession pty(dir.Path(), {"MVZ_PRINTER=spool"}, stopsAndGoesOn);
  pty.Resize(rows, 80, true);

  std::optional<Lease> lease;
  std::optional<HeldRebuildLock> lock;
  for (std::size_t line = 0; line < at || (line == at && wait != Wait::Line); ++line) {
    ASSERT_TRUE(pty.WaitUntilWaiting()) << "wait " << line;
    if (line == at) {
      if (wait == Wait::Lock) lock.emplace(dir.Path());
      if (wait == Wait::LeasedRegister) lease.emplace(dir.Path() / "MVZ.DAD");
      if (wait == Wait::LeasedLockFile) lease.emplace(dir.Path() / "MVZ.LCK");
      ASSERT_TRUE((lock && lock->Held()) || (lease && lease->Held()) || !(lock || lease));
    }
    pty.Type(road[line] + "\r");
  }
  const std::string_view notice = wait == Wait::Line ? std::string_view() : wait == Wait::Printer ? PrinterNotice : LockNotice;
  if (wait == Wait::Line) {
    ASSERT_TRUE(pty.WaitUntilWaiting());
  } else {
    ASSERT_TRUE(pty.WaitForOutput(notice)) << pty.Screen().Dump();
    ASSERT_TRUE(Within(pty, std::chrono::seconds(5), [&] { return pty.Screen().TrimmedRow(rows) == notice; }))
        << "on the last row of the window\n" << pty.Screen().Dump();
  }
  std::vector<std::string> before;
  for (int row = 1; row <= rows; ++row) before.push_back(pty.Screen().Row(row));

  // The act, and how soon it acted.
  const auto ends = [&](int status, int signal) {
    const auto took = Within(pty, Promptly, [&] { return pty.HasEnded(); });
    ASSERT_TRUE(took) << "still running after a second\n" << pty.Screen().Dump();
    const std::optional<Finished> end = pty.WaitForExit();
    EXPECT_EQ(end->exitStatus, status);
    EXPECT_EQ(end->signal, signal);
    // Whole: what was recorded before the wait, and nothing after it.
    std::string recorded(StartingRegister);
    const std::string all = expectedDir.Read("MVZ.DAD");
    std::size_t from = recorded.size();
    for (std::size_t i = 0; i < linesRecorded; ++i) from = all.find("\r\n", from) + 2;
    recorded = all.substr(0, from);
    EXPECT_EQ(dir.Read("MVZ.DAD"), recorded);
    EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
  };
  const auto showsAgain = [&](int shownRows) {
    const auto took = Within(pty, Promptly, [&] {
      if (!notice.empty() && pty.Screen().TrimmedRow(shownRows) != notice) return false;
      for (int row = 1; row < std::min(shownRows, 24); ++row) {
        if (pty.Screen().Row(row) != before[static_cast<std::size_t>(row - 1)]) return false;
      }
      return true;
    });
    EXPECT_TRUE(took) << "not drawn again within a second\n" << pty.Screen().Dump();
  };
  switch (act) {
    case Act::CtrlC:
      pty.Type("\x03");
      ends(255, 0);
      return;
    case Act::Sigterm:
      pty.Signal(SIGTERM);
      ends(-1, SIGTERM);
      return;
    case Act::Sighup:
      pty.Signal(SIGHUP);
      ends(-1, SIGHUP);
      return;
    case Act::CtrlZThenFg: {
      pty.Type("\x1a");
      EXPECT_TRUE(Within(pty, Promptly, [&] { return pty.Output().find("[stopped]") != std::string::npos; }))
          << "not stopped within a second\n" << pty.Screen().Dump();
      pty.TypeToShell("fg\n");
      showsAgain(rows);
      break;
    }
    case Act::CtrlL:
      pty.WriteToTerminal("\x1b[5;1Hsomeone else's text\r\n");
      ASSERT_TRUE(pty.WaitForOutput("someone else's text"));
      pty.Type("\x0c");
      showsAgain(rows);
      break;
    case Act::Resize: {
      const int other = rows == 25 ? 24 : 25;
      pty.Resize(other, 80, true);
      showsAgain(other);
      break;
    }
  }
  const int rowsNow = act == Act::Resize ? (rows == 25 ? 24 : 25) : rows;

  // The wait ends; its notice is on no screen after it, and the run goes on
  // to its end as if nothing had happened.
  if (printer) printer->TakeEverything();
  if (lock) lock->Release();
  if (lease) lease->Release();
  std::size_t next = at + (wait == Wait::Line ? 0 : 1);
  if (wait != Wait::Line) {
    do {
      ASSERT_TRUE(pty.WaitUntilToldOfAWait());
    } while (pty.LastWaitTold() == 'D');
  }
  for (; next < road.size(); ++next) {
    ASSERT_TRUE(pty.WaitUntilWaiting()) << "wait " << next;
    if (!notice.empty()) {
      EXPECT_FALSE(AnywhereOn(pty.Screen(), rowsNow, notice.substr(0, 20))) << "wait " << next << "\n"
                                                                           << pty.Screen().Dump();
    }
    pty.Type(road[next] + "\r");
  }
  const Finished end = pty.WaitForExit();
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), expectedDir.Read("MVZ.DAD"));
  EXPECT_EQ(dir.Read("MVZ.SAI"), expectedDir.Read("MVZ.SAI"));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, EveryWait,
    ::testing::Combine(::testing::Values(Wait::Line, Wait::Printer, Wait::Lock, Wait::LeasedRegister,
                                         Wait::LeasedLockFile),
                       ::testing::Values(Act::CtrlC, Act::Sigterm, Act::Sighup, Act::CtrlZThenFg, Act::CtrlL,
                                         Act::Resize),
                       ::testing::Values(25, 24)),
    [](const auto& info) {
      return NameOf(std::get<0>(info.param)) + "_" + NameOf(std::get<1>(info.param)) + "_80x" +
             std::to_string(std::get<2>(info.param));
    });

}  // namespace
}  // namespace mvz::testing
