// The built program's options, run through pipes with no standard input and
// no terminal: --help, --version, --new, and everything else refused.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program with `arguments` in `folder`, standard input /dev/null.
// `beforeExec` runs in the child just before the program starts.
Finished RunWithArguments(const fs::path& folder, const std::vector<std::string>& arguments,
                          const std::function<void()>& beforeExec = {}) {
  std::array<int, 2> out{}, err{};
  if (pipe(out.data()) != 0 || pipe(err.data()) != 0) throw std::runtime_error("pipe");
  const std::string program = ProgramPath();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(nothing, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Nothing else inherited: the program starts with descriptors 0 to 2 only.
    close_range(3, ~0U, 0);
    setenv("TERM", "xterm-256color", 1);
    if (beforeExec) beforeExec();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Finished finished;
  std::array<pollfd, 2> watched{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&finished.output, &finished.errors};
  while (watched[0].fd >= 0 || watched[1].fd >= 0) {
    if (poll(watched.data(), watched.size(), 20000) <= 0) break;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      std::array<char, 4096> bytes{};
      const ssize_t n = read(watched[i].fd, bytes.data(), bytes.size());
      if (n > 0) {
        into[i]->append(bytes.data(), static_cast<std::size_t>(n));
      } else {
        close(watched[i].fd);
        watched[i].fd = -1;
      }
    }
  }
  for (const auto& pipeEnd : watched) {
    if (pipeEnd.fd >= 0) close(pipeEnd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) finished.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

// An empty temporary folder: a data directory with its pair taken away.
struct EmptyFolder {
  EmptyFolder() {
    dir.Remove("MVZ.DAD");
    dir.Remove("MVZ.SAI");
  }
  DataDirectory dir;
};

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::size_t LinesIn(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  struct Case {
    const char* option;
    std::vector<std::string> mustName;
  };
  const std::vector<Case> cases{
      {"--help", {"--help", "--version", "--new", "MVZ.DAD", "MVZ.SAI"}},
      {"--version", {"mvz ", "MIT"}},
  };
  for (const Case& c : cases) {
    for (const bool withData : {false, true}) {
      EmptyFolder empty;
      const DataDirectory& dir = empty.dir;
      if (withData) {
        dir.Write("MVZ.DAD", StartingRegister);
        dir.Write("MVZ.SAI", StartingRanking);
      }
      const auto before = NamesIn(dir.Path());
      const Finished run = RunWithArguments(dir.Path(), {c.option});
      EXPECT_EQ(run.exitStatus, 0) << c.option;
      EXPECT_TRUE(run.errors.empty()) << c.option << ": " << run.errors;
      for (const auto& text : c.mustName) {
        EXPECT_NE(run.output.find(text), std::string::npos) << c.option << " names " << text;
      }
      EXPECT_TRUE(run.output.ends_with("\n")) << c.option;
      EXPECT_EQ(run.output.find('\x1b'), std::string::npos)
          << c.option << ": plain text, the terminal is never set up";
      EXPECT_EQ(NamesIn(dir.Path()), before) << c.option << " created or removed a file";
      if (withData) {
        EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister) << c.option;
        EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking) << c.option;
      }
    }
  }
}

TEST(CommandLine, AnyOtherArgumentIsOneUsageLineAndStatus2) {
  const std::vector<std::vector<std::string>> cases{
      {"-h"}, {"--helpx"}, {"help"}, {""}, {"-"}, {"--"}, {"--NEW"},
      {"--new", "--new"}, {"--help", "--version"}, {"--version", "x"}, {"\x1b[2J"},
  };
  for (const auto& arguments : cases) {
    const std::string shown = arguments.front() + (arguments.size() > 1 ? " ..." : "");
    EmptyFolder empty;
    const Finished run = RunWithArguments(empty.dir.Path(), arguments);
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_TRUE(run.output.empty()) << shown << ": " << run.output;
    EXPECT_EQ(LinesIn(run.errors), 1u) << shown << ": " << run.errors;
    EXPECT_TRUE(run.errors.starts_with("usage: mvz")) << shown << ": " << run.errors;
    EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << "an argument is never echoed raw";
    EXPECT_TRUE(NamesIn(empty.dir.Path()).empty()) << shown << " created a file";
  }
}

TEST(CommandLine, NewWritesTheStartingPairAndTheQuizRunsOnIt) {
  EmptyFolder empty;
  const DataDirectory& dir = empty.dir;
  const Finished run = RunWithArguments(dir.Path(), {"--new"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.errors.empty()) << run.errors;
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), " 1 -1\r\n");
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"MVZ.DAD", "MVZ.SAI"}));
  EXPECT_NE(run.output.find(dir.Path().string()), std::string::npos) << "names the folder: " << run.output;
  EXPECT_NE(run.output.find("mvz"), std::string::npos) << "says how to start: " << run.output;
  for (const char* name : {"MVZ.DAD", "MVZ.SAI"}) {
    struct stat made {};
    ASSERT_EQ(lstat((dir.Path() / name).c_str(), &made), 0);
    EXPECT_TRUE(S_ISREG(made.st_mode)) << name;
  }

  const Finished quiz = RunWithPipes(dir.Path(), "3\nfim\n");
  EXPECT_EQ(quiz.exitStatus, 0) << "the new pair is a starting state the quiz takes";
}

// What may already be in the folder under one of the two names.
enum class Occupant { File, DanglingLink, LinkToAFile, Fifo, Folder };

TEST(CommandLine, NewRefusesWhenEitherNameIsTaken) {
  struct Case {
    const char* name;
    Occupant occupant;
  };
  const std::vector<Case> cases{
      {"MVZ.DAD", Occupant::File},         {"MVZ.SAI", Occupant::File},
      {"MVZ.DAD", Occupant::DanglingLink}, {"MVZ.SAI", Occupant::DanglingLink},
      {"MVZ.DAD", Occupant::LinkToAFile},  {"MVZ.SAI", Occupant::LinkToAFile},
      {"MVZ.DAD", Occupant::Fifo},         {"MVZ.SAI", Occupant::Fifo},
      {"MVZ.DAD", Occupant::Folder},       {"MVZ.SAI", Occupant::Folder},
  };
  for (const Case& c : cases) {
    const std::string shown = std::string(c.name) + " occupant " + std::to_string(static_cast<int>(c.occupant));
    EmptyFolder empty, outside;
    const fs::path at = empty.dir.Path() / c.name;
    const fs::path target = outside.dir.Path() / "target";
    const std::string kept = "someone else's bytes\r\n";
    switch (c.occupant) {
      case Occupant::File: empty.dir.Write(c.name, kept); break;
      case Occupant::DanglingLink: fs::create_symlink(target, at); break;
      case Occupant::LinkToAFile:
        outside.dir.Write("target", kept);
        fs::create_symlink(target, at);
        break;
      case Occupant::Fifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
      case Occupant::Folder: fs::create_directory(at); break;
    }
    const auto before = NamesIn(empty.dir.Path());

    const Finished run = RunWithArguments(empty.dir.Path(), {"--new"});
    EXPECT_NE(run.exitStatus, 0) << shown;
    EXPECT_EQ(run.signal, 0) << shown << ": never blocked on a FIFO";
    EXPECT_EQ(LinesIn(run.errors), 1u) << shown << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.name), std::string::npos) << shown << ": " << run.errors;
    EXPECT_EQ(NamesIn(empty.dir.Path()), before) << shown << ": no half pair, nothing removed";
    if (c.occupant == Occupant::File) {
      EXPECT_EQ(empty.dir.Read(c.name), kept) << shown;
    }
    if (c.occupant == Occupant::LinkToAFile) {
      EXPECT_EQ(outside.dir.Read("target"), kept) << shown << ": written through the link";
    }
    if (c.occupant == Occupant::DanglingLink) {
      EXPECT_FALSE(fs::exists(target)) << shown << ": created through the link";
    }
  }
}

// A failure halfway: a file that cannot be created or written takes back
// the one made before it.
TEST(CommandLine, NewThatFailsLeavesNothingBehind) {
  struct Case {
    const char* what;
    int resource;
    rlim_t limit;
    const char* named;  // the file the message names
  };
  const std::vector<Case> cases{
      // Descriptors 0 to 2, then the folder (3): MVZ.DAD cannot be opened.
      {"no descriptor for MVZ.DAD", RLIMIT_NOFILE, 4, "MVZ.DAD"},
      // MVZ.DAD (4) is made and written; MVZ.SAI finds no descriptor.
      {"no descriptor for MVZ.SAI", RLIMIT_NOFILE, 5, "MVZ.SAI"},
      // The register's 11 bytes do not fit under a size limit of 8.
      {"MVZ.DAD cut short", RLIMIT_FSIZE, 8, "MVZ.DAD"},
  };
  for (const Case& c : cases) {
    EmptyFolder empty;
    const Finished run = RunWithArguments(empty.dir.Path(), {"--new"}, [&c] {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
      const rlimit limit{c.limit, c.limit};
      setrlimit(c.resource, &limit);
    });
    EXPECT_EQ(run.exitStatus, 1) << c.what << ": " << run.errors;
    EXPECT_EQ(LinesIn(run.errors), 1u) << c.what << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_TRUE(NamesIn(empty.dir.Path()).empty()) << c.what << ": a file was left behind";
  }
}

}  // namespace
}  // namespace mvz::testing
