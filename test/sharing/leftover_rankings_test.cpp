// New rankings a killed rebuild left under their temporary names
// ("MVZ.SAI." and 16 hexadecimal digits): the next rebuild removes them,
// and nothing else that stands under such a name, or under a name like it.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "sharing_scene.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

// LeakSanitizer cannot work under ptrace: a sanitized program traced by
// strace leaves its leak check out, and keeps the rest of its options.
inline void LeaveLeakCheckOutUnderStrace() {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(given != nullptr ? given : "") + (given != nullptr && *given != '\0' ? ":" : "") +
                              "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}


const Account Outsider{"nobody", 65534, 65534};

// Two finished tests of ANA SOUZA after a starting pair.
const std::string TwoTestsRanking = " 1 114\r\n 2 114\r\n 3 -1\r\n 4 -1\r\n";

std::vector<std::string> TemporaryRankingsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("MVZ.SAI.")) names.push_back(name);
  }
  return names;
}

// The program under strace, killed at the call `inject` names.
Finished KilledAt(const DataDirectory& directory, const std::string& inject) {
  return RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})), {}, [inject] {
    const std::string program = ProgramPath();
    LeaveLeakCheckOutUnderStrace();
    execl("/usr/bin/strace", "strace", "-f", "-o", "/dev/null", "-e", inject.c_str(), program.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  });
}

// How many close calls a whole run makes before its rebuild renames the new
// ranking into place, the last of them that of the new ranking itself, just
// after it was named: learned from a run traced by strace.
int ClosesBeforeTheRename() {
  DataDirectory directory;
  const std::string log = (directory.Path() / "trace.log").string();
  (void)RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})), {}, [log] {
    LeaveLeakCheckOutUnderStrace();
    const std::string program = ProgramPath();
    execl("/usr/bin/strace", "strace", "-f", "-o", log.c_str(), "-e", "trace=close,renameat,renameat2",
          program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  });
  std::ifstream lines(log);
  int closes = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("rename") != std::string::npos) return closes;
    if (line.find("close(") != std::string::npos) ++closes;
  }
  return -1;
}

// A run killed at each step of its rebuild that leaves the new ranking under
// its temporary name (the close just after it is named, the rename into
// place), then one more test: nothing of the killed run is left, and both
// tests are ranked.
TEST(LeftoverRankings, AKilledRebuildLeavesNothingOnceTheNextOneIsDone) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  const int closes = ClosesBeforeTheRename();
  ASSERT_GT(closes, 0) << "the traced run renamed nothing";
  for (const std::string& kill : {"inject=close:signal=KILL:when=" + std::to_string(closes),
                                  std::string("inject=renameat,renameat2:signal=KILL")}) {
    SCOPED_TRACE(kill);
    DataDirectory directory;
    const Finished killed = KilledAt(directory, kill);
    EXPECT_EQ(killed.signal, SIGKILL) << "strace ends as the program did";
    ASSERT_FALSE(TemporaryRankingsIn(directory.Path()).empty()) << "the kill left no temporary ranking";
    EXPECT_EQ(directory.Read("MVZ.DAD"), Start + Candidate + Marker) << "killed after the end marker";
    EXPECT_EQ(directory.Read("MVZ.SAI"), StartRanking);
    const Finished next = RunWithPipes(directory.Path(), AsTyped(RoadOf(Answers{})));
    EXPECT_EQ(next.exitStatus, 0) << next.errors;
    EXPECT_TRUE(TemporaryRankingsIn(directory.Path()).empty());
    EXPECT_EQ(directory.Read("MVZ.SAI"), TwoTestsRanking);
  }
}

// What stands under a temporary ranking's name, or one like it, and whether
// the next rebuild (the first user's) removes it.
struct Leftover {
  const char* what;
  std::string name;
  std::function<bool(const std::string& path, const Scene&)> make;  // as its maker would, true when made
  bool removedInGroupFolder;
  bool removedInStickyFolder;
};

bool MadeAs(const Account& who, const std::string& path, mode_t mode) {
  return ActAs(who, [&] {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd >= 0 && write(fd, " 1 -1\r\n", 7) == 7 && fchmod(fd, mode) == 0 && close(fd) == 0;
  });
}

TEST(LeftoverRankings, OnlyTheProgramsOwnAreRemoved) {
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const std::vector<Leftover> leftovers = {
      {"the candidate's own", "MVZ.SAI.00000000deadbeef",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.First(), p, 0664); }, true, true},
      {"another member's (the folder's group)", "MVZ.SAI.1111111111111111",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.Second(), p, 0664); }, true,
       false},  // a sticky folder lets only its owner remove it
      // Put there as root would leave it for an outsider (in a group folder
      // the outsider could not make it).
      {"an outsider's, of another group", "MVZ.SAI.2222222222222222",
       [](const std::string& p, const Scene&) {
         std::ofstream(p, std::ios::binary) << " 1 -1\r\n";
         return chown(p.c_str(), Outsider.uid, Outsider.gid) == 0 && chmod(p.c_str(), 0666) == 0;
       },
       false, false},
      {"a hard link to the register", "MVZ.SAI.3333333333333333",
       [](const std::string& p, const Scene& s) {
         const std::string target = (s.folder / "MVZ.DAD").string();
         return ActAs(s.users.Second(), [&] { return link(target.c_str(), p.c_str()) == 0; });
       },
       false, false},
      {"the candidate's symbolic link", "MVZ.SAI.4444444444444444",
       [](const std::string& p, const Scene& s) {
         return ActAs(s.users.First(), [&] { return symlink("MVZ.DAD", p.c_str()) == 0; });
       },
       false, false},
      {"the candidate's FIFO", "MVZ.SAI.5555555555555555",
       [](const std::string& p, const Scene& s) {
         return ActAs(s.users.First(), [&] { return mkfifo(p.c_str(), 0664) == 0; });
       },
       false, false},
      {"upper-case digits", "MVZ.SAI.0123456789ABCDEF",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.First(), p, 0664); }, false, false},
      {"fifteen digits", "MVZ.SAI.0123456789abcde",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.First(), p, 0664); }, false, false},
      {"seventeen digits", "MVZ.SAI.0123456789abcdef0",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.First(), p, 0664); }, false, false},
      {"another name", "MVZ.SAI.new",
       [&](const std::string& p, const Scene& s) { return MadeAs(s.users.First(), p, 0664); }, false, false},
  };
  for (const SharedKind kind : {SharedKind::GroupFolder, SharedKind::StickyFolder}) {
    SCOPED_TRACE(kind == SharedKind::GroupFolder ? "group folder" : "sticky folder");
    SharedFolder folder(kind, users.First());
    const Scene scene{users, folder};
    for (const Leftover& l : leftovers) ASSERT_TRUE(l.make((folder / l.name).string(), scene)) << l.what;
    const Finished end = RunWithPipes(folder.Path(), AsTyped(RoadOf(Answers{})), {}, StartAs(users.First()));
    EXPECT_EQ(end.exitStatus, 0) << end.errors;
    EXPECT_EQ(folder.Read("MVZ.SAI"), RankingAfter);
    EXPECT_EQ(folder.Read("MVZ.DAD"), Start + Candidate + Marker);
    for (const Leftover& l : leftovers) {
      SCOPED_TRACE(l.what);
      const bool removed = kind == SharedKind::GroupFolder ? l.removedInGroupFolder : l.removedInStickyFolder;
      struct stat there {};
      EXPECT_EQ(lstat((folder / l.name).c_str(), &there) != 0, removed);
    }
  }
}

}  // namespace
}  // namespace mvz::testing
