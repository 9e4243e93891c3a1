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

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "stuck_printer.hpp"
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
constexpr std::size_t EndMarkerWait = 62;  // the blank screen whose line comes before the end marker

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
};

// A private file of the candidate's, beside the folder, that a planted name
// points at: it must come out of every run as it went in.
const std::string Secret = "the candidate's own notes\n";

std::filesystem::path PrivateFile(const Scene& s) { return s.folder.Outside("private.txt"); }

void MakePrivateFile(const Scene& s) {
  const auto path = PrivateFile(s);
  std::ofstream(path, std::ios::binary) << Secret;
  ASSERT_EQ(chown(path.c_str(), s.users.First().uid, s.users.First().gid), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

std::string ReadPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrivateFileUntouched(const Scene& s) { EXPECT_EQ(ReadPath(PrivateFile(s)), Secret) << "planted target"; }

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

// Holds the register's lock from a process of the second user until
// released: a write lock (who may write the register), a read lock or the
// old flock (who may only read it).
class LockHolder {
 public:
  enum class Kind { WriteLock, ReadLock, Flock };

  LockHolder(const Account& who, const std::filesystem::path& file, Kind kind) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      BecomeUser(who);
      close(ready[0]);
      close(release_[1]);
      const int fd = open(file.c_str(), kind == Kind::WriteLock ? O_RDWR : O_RDONLY);
      struct flock lock {};
      lock.l_type = kind == Kind::WriteLock ? F_WRLCK : F_RDLCK;
      lock.l_whence = SEEK_SET;
      const bool held = fd >= 0 && (kind == Kind::Flock ? flock(fd, LOCK_EX) == 0 : fcntl(fd, F_OFD_SETLK, &lock) == 0);
      if (!held || write(ready[1], "h", 1) != 1) _exit(1);
      char c = 0;
      (void)!read(release_[0], &c, 1);  // until the parent closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    pollfd held{ready[0], POLLIN, 0};
    char c = 0;
    held_ = poll(&held, 1, 10000) == 1 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  [[nodiscard]] bool Held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    close(release_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

// The runs are in the C locale: the notices are in English.
constexpr std::string_view LockNotice = "Waiting for another candidate to finish... (Ctrl-C ends the wait)";

enum class LockEnd { Release, CtrlC, Sigterm };

// Types the road; just before the line at wait `at` (which leads to an
// append) the second user takes the lock. With a lock that blocks, the
// notice must come, over an otherwise untouched screen row 25, and `end`
// decides how the wait ends.
void RenameRegisterOver(const Scene& scene) {
  const std::string bytes = scene.folder.Read("MVZ.DAD");
  const std::string edit = (scene.folder / "MVZ.DAD.edit").string();
  const std::string name = (scene.folder / "MVZ.DAD").string();
  EXPECT_TRUE(ActAs(scene.users.First(), [&] {
    std::ofstream(edit, std::ios::binary) << bytes;
    return rename(edit.c_str(), name.c_str()) == 0;
  }));
}

std::function<void(PtySession&, const Scene&)> LockHeldAt(std::size_t at, LockHolder::Kind kind, bool blocks,
                                                           LockEnd end, bool renamedWhileWaiting = false) {
  return [=](PtySession& pty, const Scene& scene) {
    const Lines road = RoadOf(Answers{});
    std::optional<LockHolder> holder;
    for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) {
      if (wait == at) {
        holder.emplace(scene.users.Second(), scene.folder / "MVZ.DAD", kind);
        ASSERT_TRUE(holder->Held());
      }
      pty.Type(road[wait] + "\r");
      if (wait != at || !blocks) continue;
      ASSERT_TRUE(pty.WaitForOutput(LockNotice)) << pty.Screen().Dump();
      EXPECT_EQ(pty.Screen().Row(25).substr(0, LockNotice.size()), LockNotice);
      if (end == LockEnd::CtrlC) pty.Type("\x03");
      if (end == LockEnd::Sigterm) pty.Signal(SIGTERM);
      if (end != LockEnd::Release) {
        pty.WaitForExit();
        return;
      }
      if (renamedWhileWaiting) RenameRegisterOver(scene);
      holder->Release();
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

Answers Printing() {
  Answers answers;
  answers.print = "S";
  return answers;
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

      // The lock, held by another user.
      {.what = "lock held by a writer at the name, then let go",
       .drive = LockHeldAt(NameWait, LockHolder::Kind::WriteLock, true, LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "lock held by a writer at the name, Ctrl-C",
       .drive = LockHeldAt(NameWait, LockHolder::Kind::WriteLock, true, LockEnd::CtrlC),
       .expected = {255}, .message = "^C", .endRegister = Start, .endRanking = StartRanking},
      {.what = "lock held by a writer before the end marker, SIGTERM",
       .drive = LockHeldAt(EndMarkerWait, LockHolder::Kind::WriteLock, true, LockEnd::Sigterm),
       .expected = {-1, SIGTERM}, .endRegister = Start + Candidate, .endRanking = StartRanking},
      {.what = "register renamed over while the lock is waited for at the name",
       .drive = LockHeldAt(NameWait, LockHolder::Kind::WriteLock, true, LockEnd::Release, true),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "register renamed over while the lock is waited for before the end marker",
       .drive = LockHeldAt(EndMarkerWait, LockHolder::Kind::WriteLock, true, LockEnd::Release, true),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "read lock of a reader, then let go",
       .drive = LockHeldAt(NameWait, LockHolder::Kind::ReadLock, true, LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
      {.what = "flock of a reader is no lock to the program",
       .drive = LockHeldAt(NameWait, LockHolder::Kind::Flock, false, LockEnd::Release),
       .expected = {0}, .endRegister = Start + Candidate + Marker, .endRanking = RankingAfter},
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
      const Lines road = RoadOf(c.answers);
      for (std::size_t wait = 0; wait < road.size() && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
    }
    end = pty.WaitForExit();
    if (!c.message.empty()) {
      EXPECT_NE(end.output.find(c.message), std::string::npos) << pty.Screen().Dump();
    }
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.ModesGiven())) << "terminal modes given back";
    if (c.drawn) {
      EXPECT_NE(end.output.find("\x1b[0m\x1b[?25h"), std::string::npos) << "colours reset and cursor shown";
    } else {
      EXPECT_EQ(end.output.find('\x1b'), std::string::npos) << "nothing but the message";
    }
  }
  EXPECT_EQ(end.exitStatus, c.expected.exitStatus);
  EXPECT_EQ(end.signal, c.expected.signal);
  if (c.endRegister) {
    EXPECT_EQ(folder.Read("MVZ.DAD"), *c.endRegister);
  }
  if (c.endRanking) {
    EXPECT_EQ(folder.Read("MVZ.SAI"), *c.endRanking);
  }
  if (c.verify) c.verify(scene);
}

TEST(SharedFolder, WhatOthersDoNeverDamagesLosesOrHangs) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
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

// The rebuild creates the new ranking fresh and exclusively (O_TMPFILE, or a
// unique name with O_EXCL|O_NOFOLLOW) with the old one's rwx bits only: a
// planted MVZ.SAI.new is never opened.
TEST(SharedFolder, NewRankingIsMadeFreshAndExclusively) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  for (const SharedKind kind : {SharedKind::GroupFolder, SharedKind::StickyFolder}) {
    for (const SharingCase& c : TemporaryNameCases()) {
      SCOPED_TRACE(std::string(kind == SharedKind::GroupFolder ? "group folder: " : "sticky folder: ") + c.what);
      RunCase(c, kind, users);
    }
  }
}

}  // namespace
}  // namespace mvz::testing
