// The built program run for real by throwaway users in a shared folder (a
// group folder 2775 and a sticky world-writable one), against what other
// users of the folder, the printer and the system can do to a run. Every
// case is bounded by the test harness (a deadline, then SIGKILL) and checks
// the exit, the message, the terminal modes and every file byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <thread>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "holding_child.hpp"
#include "process_watch.hpp"
#include "sharing_scene.hpp"
#include "stuck_printer.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

struct Outcome {
  int exitStatus = -1;
  int signal = 0;
};

struct SharingCase {
  const char* what;
  std::function<void(const Scene&)> prepare = {};  // before the program starts
  // How the run is driven. Without one, the road of `answers` is typed on a
  // terminal, or piped when `pipeInput` is set.
  std::function<void(PtySession&, const Scene&)> drive = {};
  Answers answers = {};
  std::optional<std::string> pipeInput = {};
  std::vector<std::string> environment = {};
  long addressSpaceLimit = 0;  // RLIMIT_AS, if not 0
  Outcome expected;
  std::string message = {};      // on the terminal (or standard output) when not empty
  std::string diagnostic = {};   // on standard error, for piped runs
  // The data files afterwards, byte for byte (not looked at when absent:
  // a planted FIFO or link stands there).
  std::optional<std::string> endRegister = {};
  std::optional<std::string> endRanking = {};
  std::function<void(const Scene&)> verify = {};  // what else must hold afterwards
  bool drawn = true;  // false: refused at start-up, before anything is drawn
  std::string runIn = {};  // a sub-folder to run in (and to read the data files from)
  // Done in the program's process just before it starts (a descriptor
  // closed, an output that nobody reads).
  std::function<void()> inChild = {};
  bool screenSeen = true;  // false: its output goes nowhere the test can see
  std::string neverShown = {};  // bytes that must reach neither output
  // The program must start with descriptor 0 closed, which an emulator's
  // loader does not allow: binfmt_misc hands qemu-user the program's own
  // file there (its open-binary flag), so the run would read its own code
  // as keys. Such a case runs only natively.
  bool startsWithInputClosed = false;
};

// Set by tools/cross-test.sh for an architecture whose programs qemu-user runs.
bool RunsEmulated() { return std::getenv("MVZ_TESTS_EMULATED") != nullptr; }

enum class Plant { LinkToPrivateFile, DanglingLink, Fifo, HardLinkToRegister };

// The second user of the folder puts something under `name`, where the
// data file (if any) has been taken away first.
std::function<void(const Scene&)> Planted(const std::string& name, Plant plant) {
  return [name, plant](const Scene& s) {
    MakePrivateFile(s);
    const auto at = s.folder / name;
    if (plant != Plant::HardLinkToRegister) std::filesystem::remove(at);
    const std::string target = PrivateFile(s).string();
    const std::string registerPath = (s.folder / "MVZ.DAD").string();
    ASSERT_TRUE(ActAs(s.users.Second(), [&] {
      switch (plant) {
        case Plant::LinkToPrivateFile: return symlink(target.c_str(), at.c_str()) == 0;
        case Plant::DanglingLink: return symlink("/nonexistent/MVZ", at.c_str()) == 0;
        case Plant::Fifo: return mkfifo(at.c_str(), 0666) == 0;
        case Plant::HardLinkToRegister: return link(registerPath.c_str(), at.c_str()) == 0;
      }
      return false;
    })) << "the second user could not plant " << name;
  };
}

// The data file `name` as another user's leftover: theirs, mode 0644.
std::function<void(const Scene&)> OwnedBySecond(const std::string& name, std::string bytes) {
  return [name, bytes](const Scene& s) { s.folder.Write(name, bytes, s.users.Second(), 0644); };
}

// Holds a lock from a process of another user until released: on the
// register, a write lock (who may write it), a read lock or a flock (who may
// only read it), none of which the program heeds any more; or the rebuild's
// own lock on MVZ.LCK, as another candidate's rebuild takes it.
class LockHolder {
 public:
  enum class Kind { RegisterWriteLock, RegisterReadLock, RegisterFlock, RebuildLock };

  LockHolder(const Account& who, const std::filesystem::path& folder, Kind kind)
      : holder_([&who, &folder, kind] {
          BecomeUser(who);
          const bool rebuild = kind == Kind::RebuildLock;
          const bool writes = kind == Kind::RegisterWriteLock || rebuild;
          const std::filesystem::path file = folder / (rebuild ? "MVZ.LCK" : "MVZ.DAD");
          const int fd = open(file.c_str(), (writes ? O_RDWR : O_RDONLY) | (rebuild ? O_CREAT : 0), 0660);
          if (rebuild && fd >= 0) (void)!fchmod(fd, 0660);  // as the program makes it, whatever the umask
          struct flock lock {};
          lock.l_type = writes ? F_WRLCK : F_RDLCK;
          lock.l_whence = SEEK_SET;
          const bool held =
              fd >= 0 && (kind == Kind::RegisterFlock ? flock(fd, LOCK_EX) == 0 : fcntl(fd, F_OFD_SETLK, &lock) == 0);
          return held;
        }) {}

  [[nodiscard]] bool Held() const { return holder_.Held(); }
  void Release() { holder_.Release(); }

 private:
  HoldingChild holder_;
};

// Holds a kernel read lease (F_SETLEASE) on a file of its own in the folder,
// from a process of another user that ignores every request to break it (it
// ignores SIGIO): an open of the file for writing then has to wait in the
// kernel until the lease is broken by force, 45 s later. The file is the
// lock file it made, or its own copy of a data file renamed over the
// original, as its editor or its own rebuild leaves it.
class LeaseHolder {
 public:
  enum class Kind { LockFileMade, CopyRenamedOver };

  LeaseHolder(const Account& who, const std::filesystem::path& folder, const std::string& name, Kind kind)
      : holder_([&who, &folder, &name, kind] {
          BecomeUser(who);
          signal(SIGIO, SIG_IGN);  // the kernel's request to break the lease, ignored
          const std::filesystem::path file = folder / name;
          if (kind == Kind::LockFileMade) {
            const int made = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
            if (made < 0 || fchmod(made, 0660) != 0) return false;
            close(made);
          } else {
            struct stat original {};
            const std::filesystem::path copy = folder / (name + ".own");
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int made = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (stat(file.c_str(), &original) != 0 || made < 0 ||
                write(made, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
                fchmod(made, original.st_mode & 0666) != 0 || close(made) != 0 ||
                rename(copy.c_str(), file.c_str()) != 0) {
              return false;
            }
          }
          const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
          return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        }) {}

  [[nodiscard]] bool Held() const { return holder_.Held(); }

 private:
  HoldingChild holder_;
};

// Someone outside the folder's group, who may read the register (files 664)
// but not write it.
const Account Outsider{"nobody", 65534, 65534};

// The runs are in the C locale: the notices are in English.
constexpr std::string_view LockNotice = "Waiting for another candidate to finish... (Ctrl-C ends the wait)";
constexpr std::string_view RankingLeftNotice = "The ranking is busy: the next test will bring it up to date.";

void RenameRegisterOver(const Scene& scene) {
  const std::string bytes = scene.folder.Read("MVZ.DAD");
  const std::string edit = (scene.folder / "MVZ.DAD.edit").string();
  const std::string name = (scene.folder / "MVZ.DAD").string();
  EXPECT_TRUE(ActAs(scene.users.First(), [&] {
    std::ofstream(edit, std::ios::binary) << bytes;
    return rename(edit.c_str(), name.c_str()) == 0;
  }));
}

// How a wait for the rebuild's lock ends: the lock let go, Ctrl-C, SIGTERM,
// or the lock's patience spent (the run goes on to the closing screen).
enum class LockEnd { Release, CtrlC, Sigterm, Patience };

// Types the road; just before the line at wait `at` someone takes a lock of
// `kind` and holds it to the end of the run. A lock that `blocks` the run
// must bring the notice, over an otherwise untouched row 25, and `end`
// decides how the wait ends.
std::function<void(PtySession&, const Scene&)> LockHeldAt(std::size_t at, const Account& (ThrowawayUsers::*who)() const,
                                                           LockHolder::Kind kind, bool blocks, LockEnd end,
                                                           bool renamedWhileWaiting = false) {
  return [=](PtySession& pty, const Scene& scene) {
    const Lines road = RoadOf(Answers{});
    std::optional<LockHolder> holder;
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      if (wait == at) {
        holder.emplace((scene.users.*who)(), scene.folder.Path(), kind);
        ASSERT_TRUE(holder->Held());
      }
      if (wait == road.size() - 1 && end == LockEnd::Patience) {
        // Alone on its row: nothing of the longer notice of the wait before.
        EXPECT_EQ(pty.Screen().TrimmedRow(25), RankingLeftNotice) << pty.Screen().Dump();
      }
      pty.Type(road[wait] + "\r");
      if (wait != at || !blocks) continue;
      ASSERT_TRUE(pty.WaitForOutput(LockNotice)) << pty.Screen().Dump();
      EXPECT_EQ(pty.Screen().Row(25).substr(0, LockNotice.size()), LockNotice);
      if (end == LockEnd::CtrlC) pty.Type("\x03");
      if (end == LockEnd::Sigterm) pty.Signal(SIGTERM);
      if (end == LockEnd::CtrlC || end == LockEnd::Sigterm) {
        pty.WaitForExit();
        return;
      }
      if (renamedWhileWaiting) RenameRegisterOver(scene);
      if (end == LockEnd::Release) holder->Release();
    }
  };
}

// Types the road; just before the line at wait `at` another member takes a
// lease on `name` (see LeaseHolder) and holds it to the end of the run. A
// lease that `blocks` the run brings the lock's notice; `end` decides how
// that wait ends (Patience: the run goes on to the closing screen, its
// ranking left to the next test). In a sticky folder only the register's
// owner may put a file of its own in the register's place, so the owner's
// other process holds that lease there.
std::function<void(PtySession&, const Scene&)> LeaseHeldAt(std::size_t at, std::string name, LeaseHolder::Kind kind,
                                                            bool blocks, LockEnd end) {
  return [=](PtySession& pty, const Scene& scene) {
    const Lines road = RoadOf(Answers{});
    const bool ownerOnly = kind == LeaseHolder::Kind::CopyRenamedOver && scene.folder.Kind() == SharedKind::StickyFolder;
    std::optional<LeaseHolder> holder;
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      if (wait == at) {
        holder.emplace(ownerOnly ? scene.users.First() : scene.users.Second(), scene.folder.Path(), name, kind);
        ASSERT_TRUE(holder->Held());
      }
      if (wait == road.size() - 1 && end == LockEnd::Patience) {
        // Alone on its row: nothing of the longer notice of the wait before.
        EXPECT_EQ(pty.Screen().TrimmedRow(25), RankingLeftNotice) << pty.Screen().Dump();
      }
      pty.Type(road[wait] + "\r");
      if (wait != at || !blocks) continue;
      ASSERT_TRUE(pty.WaitForOutput(LockNotice)) << pty.Screen().Dump();
      EXPECT_EQ(pty.Screen().Row(25).substr(0, LockNotice.size()), LockNotice);
      if (end == LockEnd::CtrlC) pty.Type("\x03");
      if (end == LockEnd::Sigterm) pty.Signal(SIGTERM);
      if (end == LockEnd::CtrlC || end == LockEnd::Sigterm) {
        pty.WaitForExit();
        return;
      }
    }
  };
}

// The same with the outsider holding the lock.
std::function<void(PtySession&, const Scene&)> OutsiderLockHeldAt(std::size_t at, LockHolder::Kind kind) {
  return [=](PtySession& pty, const Scene& scene) {
    const Lines road = RoadOf(Answers{});
    std::optional<LockHolder> holder;
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      if (wait == at) {
        holder.emplace(Outsider, scene.folder.Path(), kind);
        ASSERT_TRUE(holder->Held());
      }
      pty.Type(road[wait] + "\r");
    }
  };
}

// The register saved by an editor or sed -i while the candidate is at wait
// `at`: a new file under the old name, the old one unlinked.
std::function<void(PtySession&, const Scene&)> RegisterRenamedOverAt(std::size_t at) {
  return [at](PtySession& pty, const Scene& scene) {
    const Lines road = RoadOf(Answers{});
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      if (wait == at) RenameRegisterOver(scene);
      pty.Type(road[wait] + "\r");
    }
  };
}

constexpr std::string_view PrinterNotice = "Waiting for the printer... (Ctrl-C ends the wait)";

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

// Types the road up to wait `at`; there, `number` instead of a line.
std::function<void(PtySession&, const Scene&)> SignalAtTheWait(std::size_t at, int number) {
  return [at, number](PtySession& pty, const Scene&) {
    const Lines road = RoadOf(Answers{});
    for (std::size_t wait = 0; wait < at && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
    ASSERT_TRUE(pty.WaitUntilWaiting());
    pty.Signal(number);
  };
}

// In the program's process: descriptor `fd` closed, as by "2>&-".
std::function<void()> Closed(int fd) {
  return [fd] { close(fd); };
}

// Writes to `fd` until it takes no more, without blocking.
void FillUp(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(512, 'x');
  while (write(fd, filler.data(), filler.size()) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
}

// Standard output a pipe that its reader never reads (a stopped pager): one
// page, already full. The reader's end stays open in the program itself.
void PipeNobodyReads() {
  int ends[2];
  if (pipe(ends) != 0) _exit(125);
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  FillUp(ends[1]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

// The terminal's output already full, as when nobody reads it (a frozen
// connection): the test reads nothing until the program has ended.
void TerminalNobodyReads() { FillUp(STDOUT_FILENO); }

// The output stalls at the first screen; once the program waits on it,
// `end` is sent, and the program must leave at once.
std::function<void(PtySession&, const Scene&)> StalledThen(std::function<void(PtySession&)> end) {
  return [end](PtySession& pty, const Scene&) {
    ASSERT_TRUE(pty.WaitUntilToldOfAWait()) << "the program does not wait where a signal can end the wait";
    end(pty);
  };
}

// A folder of the second member's inside the shared one, with the starting
// pair (theirs, 664) and their link at `linkName` to the candidate's private
// file (the data file of that name is not made).
constexpr const char* SecondsFolder = "sub";
std::function<void(const Scene&)> SecondsFolderWithLink(const std::string& linkName) {
  return [linkName](const Scene& s) {
    MakePrivateFile(s);
    const auto sub = s.folder / SecondsFolder;
    const std::string target = PrivateFile(s).string();
    ASSERT_TRUE(ActAs(s.users.Second(), [&] {
      if (mkdir(sub.c_str(), 0775) != 0 || chmod(sub.c_str(), 02775) != 0) return false;
      for (const auto& [name, bytes] : {std::pair{"MVZ.DAD", Start}, std::pair{"MVZ.SAI", StartRanking}}) {
        if (name == linkName) continue;
        std::ofstream((sub / name).string(), std::ios::binary) << bytes;
        if (chmod((sub / name).c_str(), 0664) != 0) return false;
      }
      return symlink(target.c_str(), (sub / linkName).c_str()) == 0;
    }));
  };
}

// A folder of the candidate's whose name holds escape sequences (a window
// title, a screen clear), with a register but no ranking: the message that
// names the folder must show them escaped.
const std::string EscapeFolder = "x\x1b]0;PWNED\x07\x1b[2Jy";
void MakeEscapeFolder(const Scene& s) {
  const auto sub = s.folder / EscapeFolder;
  const std::string start = Start;
  ASSERT_TRUE(ActAs(s.users.First(), [&] {
    if (mkdir(sub.c_str(), 0775) != 0) return false;
    std::ofstream((sub / "MVZ.DAD").string(), std::ios::binary) << start;
    return true;
  }));
}

// A data file that claims `size` bytes but uses almost no disk: `head`, then
// a hole to the end.
constexpr off_t SparseSize = off_t{20} << 30;
std::function<void(const Scene&)> SparseFile(const std::string& name, const std::string& head) {
  return [name, head](const Scene& s) {
    s.folder.Write(name, head, s.users.First(), s.folder.Kind() == SharedKind::GroupFolder ? 0664 : 0666);
    ASSERT_EQ(truncate((s.folder / name).c_str(), SparseSize), 0);
  };
}

// `name` is still `head`, the hole and then `tail`, and still uses no disk
// for the hole.
void SparseFileHolds(const Scene& s, const std::string& name, const std::string& head, const std::string& tail) {
  const auto path = s.folder / name;
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, SparseSize + static_cast<off_t>(tail.size()));
  EXPECT_LT(status.st_blocks, 1024) << "the hole was filled";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string bytes(std::max(head.size(), tail.size()), '\0');
  EXPECT_EQ(pread(fd, bytes.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  EXPECT_EQ(pread(fd, bytes.data(), tail.size(), SparseSize), static_cast<ssize_t>(tail.size()));
  EXPECT_EQ(bytes.substr(0, tail.size()), tail);
  // Nothing but the head's block and the tail holds data.
  const off_t data = lseek(fd, 4096, SEEK_DATA);
  EXPECT_TRUE(data < 0 || data >= SparseSize - 65536) << "data at " << data;
  close(fd);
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
      // The register is counted in windows of fixed size, so even one far
      // bigger than the memory allowed is ranked.
      {.what = "memory limit while the register is loaded",
       .prepare = [](const Scene& s) {
         std::string lines = Start;
         lines.reserve(3 * 30'000'000 + Start.size());
         for (int i = 0; i < 30'000'000; ++i) lines += "5\r\n";
         s.folder.Write("MVZ.DAD", lines, s.users.First(), 0664);
       },
       .pipeInput = AsTyped(RoadOf(Answers{})), .addressSpaceLimit = 64L << 20,
       .expected = {0},
       .verify = [](const Scene& s) {
         // Too big to compare in a message: the ends tell.
         const std::string now = s.folder.Read("MVZ.DAD");
         EXPECT_EQ(now.substr(now.size() - Candidate.size() - Marker.size()), Candidate + Marker);
         const std::string ranking = s.folder.Read("MVZ.SAI");
         EXPECT_TRUE(ranking.starts_with(" 1 114\r\n 2 5\r\n 3 5\r\n")) << ranking.substr(0, 40);
         EXPECT_TRUE(ranking.ends_with("30000001 5\r\n30000002 -1\r\n")) << ranking.substr(ranking.size() - 40);
         EXPECT_EQ(std::count(ranking.begin(), ranking.end(), '\n'), 30'000'002);
       }},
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

      // Names planted by the second user of the folder.
      {.what = "MVZ.DAD a link of another user to a private file",
       .prepare = Planted("MVZ.DAD", Plant::LinkToPrivateFile), .expected = {5},
       .message = "MVZ.DAD in", .endRanking = StartRanking, .verify = PrivateFileUntouched, .drawn = false},
      {.what = "MVZ.SAI a link of another user to a private file",
       .prepare = Planted("MVZ.SAI", Plant::LinkToPrivateFile), .expected = {5},
       .message = "a symbolic link of another user", .endRegister = Start, .verify = PrivateFileUntouched, .drawn = false},
      {.what = "LPT1 a link of another user to a private file",
       .prepare = Planted("LPT1", Plant::LinkToPrivateFile), .answers = Printing(), .expected = {160},
       .message = "printer LPT1: a symbolic link of another user", .endRegister = Start + Candidate,
       .endRanking = StartRanking, .verify = PrivateFileUntouched},
      {.what = "MVZ.DAD a dangling link of another user", .prepare = Planted("MVZ.DAD", Plant::DanglingLink),
       .expected = {5}, .message = "a symbolic link of another user", .endRanking = StartRanking, .drawn = false},
      {.what = "MVZ.SAI a dangling link of another user", .prepare = Planted("MVZ.SAI", Plant::DanglingLink),
       .expected = {5}, .message = "a symbolic link of another user", .endRegister = Start, .drawn = false},
      {.what = "LPT1 a dangling link of another user", .prepare = Planted("LPT1", Plant::DanglingLink),
       .answers = Printing(), .expected = {160}, .message = "printer LPT1: a symbolic link of another user",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "MVZ.DAD a FIFO", .prepare = Planted("MVZ.DAD", Plant::Fifo), .expected = {5},
       .message = "MVZ.DAD in", .endRanking = StartRanking, .drawn = false},
      {.what = "MVZ.SAI a FIFO", .prepare = Planted("MVZ.SAI", Plant::Fifo), .expected = {5},
       .message = "not a regular file", .endRegister = Start, .drawn = false},
      {.what = "LPT1 a hard link to the register", .prepare = Planted("LPT1", Plant::HardLinkToRegister),
       .answers = Printing(), .expected = {160}, .message = "printer LPT1: a file with other names",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "MVZ.DAD a leftover of another user", .prepare = OwnedBySecond("MVZ.DAD", Start),
       .expected = {5}, .message = "MVZ.DAD in", .endRegister = Start, .endRanking = StartRanking},
      {.what = "MVZ.SAI a leftover of another user", .prepare = OwnedBySecond("MVZ.SAI", StartRanking),
       .expected = {5}, .message = "MVZ.SAI in", .endRegister = Start, .endRanking = StartRanking},
      {.what = "MVZ.SAI read-only (0444)",
       .prepare = [](const Scene& s) { s.folder.Write("MVZ.SAI", StartRanking, s.users.First(), 0444); },
       .expected = {5}, .message = "read-only for this user", .endRegister = Start, .endRanking = StartRanking},
      {.what = "MVZ.SAI the candidate's own link: kept, its file replaced",
       .prepare = [](const Scene& s) {
         s.folder.Write("real.SAI", StartRanking, s.users.First(), 0664);
         std::filesystem::remove(s.folder / "MVZ.SAI");
         const std::string at = (s.folder / "MVZ.SAI").string();
         ASSERT_TRUE(ActAs(s.users.First(), [&] { return symlink("real.SAI", at.c_str()) == 0; }));
       },
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter,
       .verify = [](const Scene& s) {
         EXPECT_TRUE(std::filesystem::is_symlink(s.folder / "MVZ.SAI")) << "the link is kept";
         EXPECT_EQ(s.folder.Read("real.SAI"), RankingAfter);
       }},

      {.what = "help pages in a read-only folder",
       .prepare = [](const Scene& s) {
         ASSERT_EQ(chmod(s.folder.Path().c_str(), s.folder.Kind() == SharedKind::GroupFolder ? 02555 : 01555), 0);
       },
       .drive = [](PtySession& pty, const Scene&) {
         for (const char* line : {"1", "3", ".", "4", "3", "."}) {
           ASSERT_TRUE(pty.WaitUntilWaiting()) << pty.Screen().Dump();
           if (std::string_view(line) == ".") {
             EXPECT_NE(pty.Screen().Dump().find("INSTRUCOES"), std::string::npos) << pty.Screen().Dump();
           }
           pty.Type(std::string(line) + "\r");
           if (std::string_view(line) == ".") break;  // the instructions page, then on
         }
         for (const char* line : {"4", "3", "."}) {
           ASSERT_TRUE(pty.WaitUntilWaiting()) << pty.Screen().Dump();
           pty.Type(std::string(line) + "\r");
         }
       },
       .expected = {0}, .endRegister = Start, .endRanking = StartRanking},

      // The register saved under its name by an editor at each wait that
      // leads to an append.
      {.what = "register renamed over at the name", .drive = RegisterRenamedOverAt(NameWait),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "register renamed over before the end marker", .drive = RegisterRenamedOverAt(EndMarkerWait),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},

      // Locks held by others. Appends take none, so none of them keeps a
      // line out; the rebuild waits for its own lock, a while.
      {.what = "rebuild lock held by another candidate before the end marker, then let go",
       .drive = LockHeldAt(EndMarkerWait, &ThrowawayUsers::Second, LockHolder::Kind::RebuildLock, true,
                           LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "rebuild lock held by another candidate before the end marker, Ctrl-C",
       .drive = LockHeldAt(EndMarkerWait, &ThrowawayUsers::Second, LockHolder::Kind::RebuildLock, true,
                           LockEnd::CtrlC),
       .expected = {255}, .message = "^C", .endRegister = Start + Candidate + Marker, .endRanking = StartRanking},
      {.what = "rebuild lock held by another candidate before the end marker, SIGTERM",
       .drive = LockHeldAt(EndMarkerWait, &ThrowawayUsers::Second, LockHolder::Kind::RebuildLock, true,
                           LockEnd::Sigterm),
       .expected = {-1, SIGTERM}, .endRegister = Start + Candidate + Marker, .endRanking = StartRanking},
      {.what = "rebuild lock held past its patience: recorded, ranked by the next test",
       .drive = LockHeldAt(EndMarkerWait, &ThrowawayUsers::Second, LockHolder::Kind::RebuildLock, true,
                           LockEnd::Patience),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = StartRanking},
      // A lease whose holder ignores the kernel's request to break it would
      // hold an open for writing 45 s in the kernel: opened without
      // blocking, the file is busy like a held lock instead.
      {.what = "lease on the lock file another candidate made, past the patience: recorded, ranked by the next test",
       .drive = LeaseHeldAt(EndMarkerWait, "MVZ.LCK", LeaseHolder::Kind::LockFileMade, true, LockEnd::Patience),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = StartRanking},
      {.what = "lease on the lock file another candidate made, SIGTERM",
       .drive = LeaseHeldAt(EndMarkerWait, "MVZ.LCK", LeaseHolder::Kind::LockFileMade, true, LockEnd::Sigterm),
       .expected = {-1, SIGTERM}, .endRegister = Start + Candidate + Marker, .endRanking = StartRanking},
      {.what = "lease on another's copy renamed over the register, SIGTERM",
       .drive = LeaseHeldAt(EndMarkerWait, "MVZ.DAD", LeaseHolder::Kind::CopyRenamedOver, true, LockEnd::Sigterm),
       .expected = {-1, SIGTERM}, .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "lease on another's copy renamed over the register, Ctrl-C",
       .drive = LeaseHeldAt(EndMarkerWait, "MVZ.DAD", LeaseHolder::Kind::CopyRenamedOver, true, LockEnd::CtrlC),
       .expected = {255}, .message = "^C", .endRegister = Start + Candidate, .endRanking = StartRanking},
      // Only opens for writing break a read lease: the ranking is read and
      // replaced by a rename, neither of which waits for one.
      {.what = "lease on the ranking another candidate's test left",
       .drive = LeaseHeldAt(NameWait, "MVZ.SAI", LeaseHolder::Kind::CopyRenamedOver, false, LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "register renamed over while the rebuild lock is waited for",
       .drive = LockHeldAt(EndMarkerWait, &ThrowawayUsers::Second, LockHolder::Kind::RebuildLock, true,
                           LockEnd::Release, true),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "write lock of the register by another candidate at the name is no lock to the program",
       .drive = LockHeldAt(NameWait, &ThrowawayUsers::Second, LockHolder::Kind::RegisterWriteLock, false,
                           LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "read lock of the register at the name is no lock to the program",
       .drive = LockHeldAt(NameWait, &ThrowawayUsers::Second, LockHolder::Kind::RegisterReadLock, false,
                           LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "flock of a reader is no lock to the program",
       .drive = LockHeldAt(NameWait, &ThrowawayUsers::Second, LockHolder::Kind::RegisterFlock, false,
                           LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "read lock held for the whole run by a user outside the group",
       .drive = OutsiderLockHeldAt(0, LockHolder::Kind::RegisterReadLock),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "flock held for the whole run by a user outside the group",
       .drive = OutsiderLockHeldAt(0, LockHolder::Kind::RegisterFlock),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
  };
}

// What others do while a run goes on, and the odd states a run may be
// started in: a folder of another member's, descriptors closed, an output
// nobody reads, files of absurd size, a printer that is a data file, a
// folder named with escape sequences.
std::vector<SharingCase> DuringARunCases() {
  const std::string road = AsTyped(RoadOf(Answers{}));
  const std::string damaged = Start + "abc 1/2/3/4\r\n";
  return {
      // The folder's owner is no one the program trusts links of.
      {.what = "LPT1 a link of the folder's owner (another member) to a private file",
       .prepare = SecondsFolderWithLink("LPT1"), .answers = Printing(), .expected = {160},
       .message = "printer LPT1: a symbolic link of another user", .endRegister = Start + Candidate,
       .endRanking = StartRanking, .verify = PrivateFileUntouched, .runIn = SecondsFolder},
      {.what = "MVZ.SAI a link of the folder's owner (another member) to a private file",
       .prepare = SecondsFolderWithLink("MVZ.SAI"), .expected = {5}, .message = "a symbolic link of another user",
       .endRegister = Start, .verify = PrivateFileUntouched, .drawn = false, .runIn = SecondsFolder},
      {.what = "MVZ.DAD a link of the folder's owner (another member) to a private file",
       .prepare = SecondsFolderWithLink("MVZ.DAD"), .expected = {5}, .message = "a symbolic link of another user",
       .endRanking = StartRanking, .verify = PrivateFileUntouched, .drawn = false, .runIn = SecondsFolder},

      // The printer is never the register or the ranking.
      {.what = "MVZ_PRINTER naming the register", .answers = Printing(), .environment = {"MVZ_PRINTER=MVZ.DAD"},
       .expected = {160}, .message = "printer MVZ.DAD: the register or the ranking itself",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "MVZ_PRINTER naming the ranking", .answers = Printing(), .environment = {"MVZ_PRINTER=MVZ.SAI"},
       .expected = {160}, .message = "printer MVZ.SAI: the register or the ranking itself",
       .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "MVZ_PRINTER the candidate's own link to the register",
       .prepare = [](const Scene& s) {
         const std::string at = (s.folder / "mine").string();
         ASSERT_TRUE(ActAs(s.users.First(), [&] { return symlink("MVZ.DAD", at.c_str()) == 0; }));
       },
       .answers = Printing(), .environment = {"MVZ_PRINTER=mine"}, .expected = {160},
       .message = "printer mine: the register or the ranking itself", .endRegister = Start + Candidate,
       .endRanking = StartRanking},

      // A folder's name is anyone's choice: it reaches the terminal escaped.
      {.what = "a folder name with escape sequences, on standard error", .prepare = MakeEscapeFolder,
       .pipeInput = road, .expected = {2}, .diagnostic = "x\\x1B]0;PWNED\\x07\\x1B[2Jy: No such file",
       .endRegister = Start, .runIn = EscapeFolder, .neverShown = "\x1b]0;PWNED"},
      {.what = "a folder name with escape sequences, on the terminal", .prepare = MakeEscapeFolder,
       .expected = {2}, .message = "x\\x1B]0;PWNED\\x07\\x1B[2Jy: No such file", .endRegister = Start,
       .drawn = false, .runIn = EscapeFolder, .neverShown = "\x1b]0;PWNED"},

      // Started with a standard descriptor closed: nothing meant for the
      // keyboard, the screen or standard error goes to or comes from a data
      // file that took its number.
      {.what = "descriptor 0 closed: a register that reads as a whole road is not typed",
       .prepare = [road](const Scene& s) {
         s.folder.Write("MVZ.DAD", road, s.users.First(), s.folder.Kind() == SharedKind::GroupFolder ? 0664 : 0666);
       },
       .pipeInput = "", .expected = {100}, .message = "Runtime error 100", .endRegister = road,
       .endRanking = StartRanking, .inChild = Closed(STDIN_FILENO), .startsWithInputClosed = true},
      {.what = "descriptor 1 closed, a damaged register at the rebuild",
       .prepare = [damaged](const Scene& s) { s.folder.Write("MVZ.DAD", damaged, s.users.First(), 0666); },
       .pipeInput = road, .expected = {106}, .diagnostic = "mvz: MVZ.DAD line 2",
       .endRegister = damaged + Candidate + Marker, .endRanking = StartRanking, .inChild = Closed(STDOUT_FILENO)},
      {.what = "descriptor 2 closed, a damaged register at the rebuild",
       .prepare = [damaged](const Scene& s) { s.folder.Write("MVZ.DAD", damaged, s.users.First(), 0666); },
       .pipeInput = road, .expected = {106}, .message = "Runtime error 106",
       .endRegister = damaged + Candidate + Marker, .endRanking = StartRanking, .inChild = Closed(STDERR_FILENO)},
      // The register is open for appending during this wait.
      {.what = "descriptor 1 closed, SIGUSR1 at the wait before the end marker",
       .drive = SignalAtTheWait(EndMarkerWait, SIGUSR1), .expected = {-1, SIGUSR1},
       .endRegister = Start + Candidate, .endRanking = StartRanking, .inChild = Closed(STDOUT_FILENO),
       .screenSeen = false},
      {.what = "descriptor 1 closed, SIGUSR1 at the closing screen",
       .drive = SignalAtTheWait(EndMarkerWait + 1, SIGUSR1), .expected = {-1, SIGUSR1},
       .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter, .inChild = Closed(STDOUT_FILENO),
       .screenSeen = false},

      // An output nobody reads: every wait ends on a key or a signal.
      {.what = "standard output a pipe nobody reads, Ctrl-C",
       .drive = StalledThen([](PtySession& p) { p.Type("\x03"); }), .expected = {255}, .endRegister = Start,
       .endRanking = StartRanking, .inChild = PipeNobodyReads, .screenSeen = false},
      {.what = "standard output a pipe nobody reads, SIGTERM",
       .drive = StalledThen([](PtySession& p) { p.Signal(SIGTERM); }), .expected = {-1, SIGTERM},
       .endRegister = Start, .endRanking = StartRanking, .inChild = PipeNobodyReads, .screenSeen = false},
      {.what = "standard output a pipe nobody reads, SIGHUP",
       .drive = StalledThen([](PtySession& p) { p.Signal(SIGHUP); }), .expected = {-1, SIGHUP},
       .endRegister = Start, .endRanking = StartRanking, .inChild = PipeNobodyReads, .screenSeen = false},
      {.what = "a terminal nobody reads, Ctrl-C", .drive = StalledThen([](PtySession& p) { p.Type("\x03"); }),
       .expected = {255}, .endRegister = Start, .endRanking = StartRanking, .inChild = TerminalNobodyReads,
       .screenSeen = false},
      {.what = "a terminal nobody reads, SIGTERM", .drive = StalledThen([](PtySession& p) { p.Signal(SIGTERM); }),
       .expected = {-1, SIGTERM}, .endRegister = Start, .endRanking = StartRanking,
       .inChild = TerminalNobodyReads, .screenSeen = false},
      {.what = "a terminal nobody reads, SIGHUP", .drive = StalledThen([](PtySession& p) { p.Signal(SIGHUP); }),
       .expected = {-1, SIGHUP}, .endRegister = Start, .endRanking = StartRanking,
       .inChild = TerminalNobodyReads, .screenSeen = false},

      // Files of 20 GB that use no disk: read in no time. A hole reads as
      // NUL bytes, which make no number.
      {.what = "a 20 GB sparse register", .prepare = SparseFile("MVZ.DAD", Start), .pipeInput = road,
       .expected = {106}, .diagnostic = "mvz: MVZ.DAD line 2: \"\\x00\\x00\\x00", .endRanking = StartRanking,
       .verify = [](const Scene& s) { SparseFileHolds(s, "MVZ.DAD", Start, "\r\n" + Candidate + Marker); }},
      {.what = "a 20 GB sparse ranking", .prepare = SparseFile("MVZ.SAI", ""), .pipeInput = road,
       .expected = {106}, .diagnostic = "mvz: MVZ.SAI line 1: \"\\x00\\x00\\x00", .endRegister = Start + Candidate,
       .verify = [](const Scene& s) { SparseFileHolds(s, "MVZ.SAI", "", ""); }},
  };
}

// Leftovers and traps at the temporary name of a rebuild: whatever stands
// at a name the program might use for the new ranking is never opened, and
// never blocks or breaks a later run. And the new ranking takes only the old
// one's rwx bits.
std::vector<SharingCase> TemporaryNameCases() {
  const auto whole = [](Plant plant) {
    return [plant](const Scene& s) {
      PrivateFileUntouched(s);
      struct stat planted {};
      ASSERT_EQ(lstat((s.folder / "MVZ.SAI.new").c_str(), &planted), 0) << "the planted name stays";
      switch (plant) {
        case Plant::LinkToPrivateFile:
        case Plant::DanglingLink: EXPECT_TRUE(S_ISLNK(planted.st_mode)); break;
        case Plant::Fifo: EXPECT_TRUE(S_ISFIFO(planted.st_mode)); break;
        case Plant::HardLinkToRegister: EXPECT_EQ(planted.st_uid, s.users.First().uid); break;
      }
    };
  };
  const std::string done = Start + Candidate + Marker;
  return {
      {.what = "setgid bit of the old ranking not copied",
       .prepare = [](const Scene& s) { s.folder.Write("MVZ.SAI", StartRanking, s.users.First(), 02664); },
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter,
       .verify = [](const Scene& s) {
         struct stat now {};
         ASSERT_EQ(stat((s.folder / "MVZ.SAI").c_str(), &now), 0);
         EXPECT_EQ(now.st_mode & 07777, 0664U);
       }},
      {.what = "MVZ.SAI.new a hard link to the register", .prepare = Planted("MVZ.SAI.new", Plant::HardLinkToRegister),
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter, .verify = whole(Plant::HardLinkToRegister)},
      {.what = "MVZ.SAI.new a link to a private file", .prepare = Planted("MVZ.SAI.new", Plant::LinkToPrivateFile),
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter, .verify = whole(Plant::LinkToPrivateFile)},
      {.what = "MVZ.SAI.new a dangling link", .prepare = Planted("MVZ.SAI.new", Plant::DanglingLink),
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter, .verify = whole(Plant::DanglingLink)},
      {.what = "MVZ.SAI.new a FIFO", .prepare = Planted("MVZ.SAI.new", Plant::Fifo),
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter, .verify = whole(Plant::Fifo)},
      {.what = "MVZ.SAI.new a leftover of another user", .prepare = OwnedBySecond("MVZ.SAI.new", "leftover\r\n"),
       .expected = {0}, .endRegister = done, .endRanking = RankingAfter,
       .verify = [](const Scene& s) { EXPECT_EQ(s.folder.Read("MVZ.SAI.new"), "leftover\r\n"); }},
  };
}

void RunCase(const SharingCase& c, SharedKind kind, const ThrowawayUsers& users) {
  SharedFolder folder(kind, users.First());
  const Scene scene{users, folder};
  if (c.prepare) c.prepare(scene);
  const long limit = c.addressSpaceLimit;
  const auto start = StartAs(users.First());
  const std::function<void()> inChild = c.inChild;
  auto beforeExec = [limit, start, inChild] {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would dump one
    if (limit > 0) {
      const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_AS, &space);
    }
    if (inChild) inChild();
    start();
  };
  const std::filesystem::path where = folder.Path() / c.runIn;
  Finished end;
  if (c.pipeInput) {
    end = RunWithPipes(where, *c.pipeInput, c.environment, beforeExec);
    if (!c.message.empty()) {
      EXPECT_NE(end.output.find(c.message), std::string::npos) << end.output;
    }
    if (!c.diagnostic.empty()) {
      EXPECT_NE(end.errors.find(c.diagnostic), std::string::npos) << end.errors;
    }
    EXPECT_EQ(end.errors.find('\x1b'), std::string::npos) << "no escape byte on standard error";
  } else {
    PtySession pty(where, c.environment, false, beforeExec);
    if (c.drive) {
      c.drive(pty, scene);
    } else {
      const Lines road = RoadOf(c.answers);
      for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
    }
    end = pty.WaitForExit();
    if (!c.message.empty()) {
      EXPECT_NE(end.output.find(c.message), std::string::npos) << pty.Screen().Dump();
    }
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "terminal modes given back";
    if (c.screenSeen && c.drawn) {
      EXPECT_NE(end.output.find("\x1b[0m\x1b[?25h"), std::string::npos) << "colours reset and cursor shown";
    } else if (c.screenSeen) {
      EXPECT_EQ(end.output.find('\x1b'), std::string::npos) << "nothing but the message";
    }
  }
  if (!c.neverShown.empty()) {
    EXPECT_EQ(end.output.find(c.neverShown), std::string::npos) << "outside bytes shown raw";
    EXPECT_EQ(end.errors.find(c.neverShown), std::string::npos) << "outside bytes shown raw";
  }
  EXPECT_EQ(end.exitStatus, c.expected.exitStatus);
  EXPECT_EQ(end.signal, c.expected.signal);
  if (c.endRegister) {
    EXPECT_EQ(ReadPath(where / "MVZ.DAD"), *c.endRegister);
  }
  if (c.endRanking) {
    EXPECT_EQ(ReadPath(where / "MVZ.SAI"), *c.endRanking);
  }
  if (c.verify) c.verify(scene);
}

// One run of a case table, in one kind of folder: one test each, so that
// ctest spreads the runs over the cores. A new case is a new row of its table.
struct SharingRun {
  SharedKind kind;
  SharingCase sharing;
  std::size_t row;  // in its table, for the test's name
};

// In a failure's message: the case's own words.
void PrintTo(const SharingRun& run, std::ostream* out) { *out << run.sharing.what; }

std::vector<SharingRun> InBothKindsOfFolder(const std::vector<SharingCase>& cases) {
  std::vector<SharingRun> runs;
  for (const SharedKind kind : {SharedKind::GroupFolder, SharedKind::StickyFolder}) {
    for (std::size_t row = 0; row < cases.size(); ++row) runs.push_back({kind, cases[row], row});
  }
  return runs;
}

// "Group_07_printer_that_takes_no_data_Ctrl_C": the kind, the row and the
// case's words, as a test name may be written.
std::string RunName(const ::testing::TestParamInfo<SharingRun>& info) {
  const SharingRun& run = info.param;
  std::string name = run.kind == SharedKind::GroupFolder ? "Group_" : "Sticky_";
  if (run.row < 10) name += '0';
  name += std::to_string(run.row) + "_";
  bool gap = false;
  for (const char c : std::string_view(run.sharing.what)) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && name.back() != '_') name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

class SharedFolderRun : public ::testing::TestWithParam<SharingRun> {
 protected:
  void RunIt() {
    MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
    if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
    const SharingRun& run = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory needs terabytes of address space.
    if (run.sharing.addressSpaceLimit > 0) GTEST_SKIP() << "an address-space limit, under the address sanitizer";
#endif
    if (run.sharing.startsWithInputClosed && RunsEmulated()) GTEST_SKIP() << "not run under emulation";
    const ThrowawayUsers users;
    SCOPED_TRACE(std::string(run.kind == SharedKind::GroupFolder ? "group folder: " : "sticky folder: ") +
                 run.sharing.what);
    RunCase(run.sharing, run.kind, users);
  }
};

using WhatOthersDo = SharedFolderRun;
TEST_P(WhatOthersDo, NeverDamagesLosesOrHangs) { RunIt(); }
INSTANTIATE_TEST_SUITE_P(SharedFolder, WhatOthersDo, ::testing::ValuesIn(InBothKindsOfFolder(Cases())), RunName);

using AttacksDuringARun = SharedFolderRun;
TEST_P(AttacksDuringARun, AndOddStartsGetNothing) { RunIt(); }
INSTANTIATE_TEST_SUITE_P(SharedFolder, AttacksDuringARun, ::testing::ValuesIn(InBothKindsOfFolder(DuringARunCases())),
                         RunName);

// The rebuild creates the new ranking fresh and exclusively (O_TMPFILE, or a
// unique name with O_EXCL|O_NOFOLLOW) with the old one's rwx bits only: a
// planted MVZ.SAI.new is never opened.
using NewRanking = SharedFolderRun;
TEST_P(NewRanking, IsMadeFreshAndExclusively) { RunIt(); }
INSTANTIATE_TEST_SUITE_P(SharedFolder, NewRanking, ::testing::ValuesIn(InBothKindsOfFolder(TemporaryNameCases())),
                         RunName);

}  // namespace
}  // namespace mvz::testing
