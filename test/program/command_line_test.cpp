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

// Runs the program with `arguments` in `folder`, with nothing to read.
Finished RunWithArguments(const fs::path& folder, const std::vector<std::string>& arguments,
                          const std::function<void()>& beforeExec = {}) {
  return RunWithPipes(folder, "", {}, beforeExec, arguments);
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
  const std::string bugLine = "\nReport bugs to: mvz developers <mvz-devel@users.noreply.example>\n";
  const std::vector<Case> cases{
      {"--help", {"--help", "--version", "--new", "MVZ.DAD", "MVZ.SAI", bugLine}},
      {"--he", {"--help", "--version", "--new", bugLine}},  // any unambiguous start of an option
      {"--version", {"mvz ", "MIT"}},
      {"--v", {"mvz ", "MIT"}},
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

// A misuse is told as getopt_long and coreutils tell it: what is wrong, then
// where to read how the program is used; status 2, nothing done.
TEST(CommandLine, MisuseIsNamedThenTheTryLineAndStatus2) {
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;  // the first line, without its line end
  };
  const std::vector<Case> cases{
      {{"--foo"}, "mvz: unrecognized option '--foo'"},
      {{"--helpx"}, "mvz: unrecognized option '--helpx'"},
      {{"--NEW"}, "mvz: unrecognized option '--NEW'"},
      {{"--foo=bar"}, "mvz: unrecognized option '--foo=bar'"},
      {{"-h"}, "mvz: invalid option -- 'h'"},
      {{"-new"}, "mvz: invalid option -- 'n'"},
      {{"--version=1"}, "mvz: option '--version' doesn't allow an argument"},
      {{"--n=x"}, "mvz: option '--new' doesn't allow an argument"},
      {{"help"}, "mvz: extra operand 'help'"},
      {{"-"}, "mvz: extra operand '-'"},
      {{""}, "mvz: extra operand ''"},
      {{"--", "--new"}, "mvz: extra operand '--new'"},
      {{"--new", "MVZ.DAD"}, "mvz: extra operand 'MVZ.DAD'"},
      {{"one", "two"}, "mvz: extra operand 'one'"},
      {{"x", "--foo"}, "mvz: unrecognized option '--foo'"},  // every option is read before the operands
      {{"\x1b[2J"}, "mvz: extra operand '\\x1B[2J'"},     // never echoed raw
      {{"--\x1b[2J"}, "mvz: unrecognized option '--\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    EmptyFolder empty;
    const Finished run = RunWithArguments(empty.dir.Path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_TRUE(run.output.empty()) << shown << ": " << run.output;
    EXPECT_EQ(run.errors, c.complaint + "\nTry 'mvz --help' for more information.\n") << shown;
    EXPECT_TRUE(NamesIn(empty.dir.Path()).empty()) << shown << " created a file";
  }
}

// --help and --version act where they stand, as with getopt_long; "--" ends
// the options.
TEST(CommandLine, OptionsAreReadInOrderUntilOneActs) {
  struct Case {
    std::vector<std::string> arguments;
    const char* startsWith;  // the output's beginning
  };
  const std::vector<Case> cases{
      {{"--help", "--version"}, "Usage: mvz "},
      {{"--version", "--help"}, "mvz 1.0\n"},
      {{"--help", "--foo"}, "Usage: mvz "},
      {{"--version", "extra"}, "mvz 1.0\n"},
      {{"extra", "--help"}, "Usage: mvz "},
  };
  for (const Case& c : cases) {
    EmptyFolder empty;
    const Finished run = RunWithArguments(empty.dir.Path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << c.arguments.front();
    EXPECT_TRUE(run.output.starts_with(c.startsWith)) << c.arguments.front() << ": " << run.output;
    EXPECT_TRUE(run.errors.empty()) << run.errors;
  }

  EmptyFolder twice;
  const Finished made = RunWithArguments(twice.dir.Path(), {"--new", "--new"});
  EXPECT_EQ(made.exitStatus, 0) << made.errors;
  EXPECT_EQ(twice.dir.Read("MVZ.DAD"), StartingRegister);

  // After "--" nothing is an option: with no operand either, the quiz runs.
  DataDirectory dir;
  const Finished quiz = RunWithPipes(dir.Path(), "3\nfim\n", {}, {}, {"--"});
  EXPECT_EQ(quiz.exitStatus, 0) << quiz.errors;
  EXPECT_NE(quiz.output.find("WARNING"), std::string::npos) << "the closing screen";
}

// What an option writes must arrive: a full disk or a closed standard output
// is said on standard error, with status 1 (coreutils' close_stdout).
TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* option;
    bool closed;  // standard output closed, rather than /dev/full
    const char* cause;
  };
  const std::vector<Case> cases{
      {"--help", false, "No space left on device"},  {"--version", false, "No space left on device"},
      {"--new", false, "No space left on device"},   {"--help", true, "Bad file descriptor"},
      {"--version", true, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.closed ? " >&-" : " >/dev/full"));
    EmptyFolder empty;
    const bool closed = c.closed;
    const Finished run = RunWithArguments(empty.dir.Path(), {c.option}, [closed] {
      if (closed) {
        close(1);
      } else {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        close(full);
      }
    });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, std::string("mvz: write error: ") + c.cause + "\n");
    if (std::string_view(c.option) == "--new") {
      // The pair is made and whole; only its report could not be given.
      EXPECT_EQ(empty.dir.Read("MVZ.DAD"), StartingRegister);
      EXPECT_EQ(empty.dir.Read("MVZ.SAI"), StartingRanking);
    } else {
      EXPECT_TRUE(NamesIn(empty.dir.Path()).empty());
    }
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
