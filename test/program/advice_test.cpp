// Every failure's line on standard error says what to do, and doing it works:
// each fault is made, the program run into it, the advice read, the advice
// followed, and the whole test then taken in the mended folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

namespace fs = std::filesystem;

const std::string Candidate = "114 ANA SOUZA 48/39/7/20\r\n";
const std::string Marker = "-1       \r\n";

std::string Typed(const Lines& road) {
  std::string typed;
  for (const auto& line : road) typed += line + "\n";
  return typed;
}

std::string ReadPath(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string WholeRoad() { return Typed(RoadOf(Answers{})); }

std::string PrintingRoad() {
  Answers answers;
  answers.print = "S";
  return Typed(RoadOf(answers));
}

// How the program is run.
struct RunSetting {
  std::string input = WholeRoad();
  std::vector<std::string> environment = {};
  int resource = -1;  // a resource limit (RLIMIT_...), or -1
  rlim_t limit = 0;
};

// Root may write anywhere: where permissions are the fault, the program runs
// as nobody, who then owns the folder and its files.
constexpr uid_t Nobody = 65534;

void HandToNobody(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0);
  }
  ASSERT_EQ(chown(folder.c_str(), Nobody, Nobody), 0);
}

Finished RunIn(const fs::path& folder, const RunSetting& run, bool asNobody) {
  const bool dropPrivileges = asNobody && geteuid() == 0;
  const int resource = run.resource;
  const rlim_t limit = run.limit;
  return RunWithPipes(folder, run.input, run.environment, [=] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the size limit fails instead of killing
    if (resource >= 0) {
      const rlimit value{limit, limit};
      setrlimit(resource, &value);
    }
    if (dropPrivileges) {
      // Opened while still root: the build tree may be out of nobody's reach.
      const int program = open(ProgramPath().c_str(), O_RDONLY | O_CLOEXEC);
      if (program < 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(126);
      char* const arguments[] = {const_cast<char*>("mvz"), nullptr};
      fexecve(program, arguments, environ);
      _exit(127);
    }
  });
}

struct AdviceCase {
  const char* what;
  std::function<void(const DataDirectory&)> make = {};  // the fault, before the run
  RunSetting faulty = {};
  int code;
  std::vector<std::string> advice;  // what the standard-error line must say
  // Does what the advice says; returns the folder to take the test in then,
  // and how to run it there. `spare` is an empty folder the fix may use.
  std::function<fs::path(const DataDirectory& dir, const DataDirectory& spare, RunSetting& then)> fix;
  bool asNobody = false;  // the fault is a permission
};

std::vector<AdviceCase> Cases() {
  return {
      {.what = "both data files missing",
       .make = [](auto& d) { d.Remove("MVZ.DAD"); d.Remove("MVZ.SAI"); },
       .code = 2,
       .advice = {"mvz: MVZ.DAD in ", "neither MVZ.DAD nor MVZ.SAI is there", "'mvz --new'"},
       .fix = [](auto& d, auto&, RunSetting&) {
         EXPECT_EQ(RunWithPipes(d.Path(), "", {}, {}, {"--new"}).exitStatus, 0);
         return d.Path();
       }},
      {.what = "the ranking missing beside its register",
       .make = [](auto& d) { d.Remove("MVZ.SAI"); },
       .code = 2,
       .advice = {"mvz: MVZ.SAI in ", "MVZ.SAI belongs with MVZ.DAD, which is still there",
                  "put MVZ.SAI back from a copy", "in an empty folder with 'mvz --new'"},
       .fix = [](auto& d, auto&, RunSetting&) {
         // A new pair here is refused, as the advice knows.
         EXPECT_EQ(RunWithPipes(d.Path(), "", {}, {}, {"--new"}).exitStatus, 1);
         d.Write("MVZ.SAI", StartingRanking);  // the copy put back
         return d.Path();
       }},
      {.what = "the register missing beside its ranking",
       .make = [](auto& d) { d.Remove("MVZ.DAD"); },
       .code = 2,
       .advice = {"mvz: MVZ.DAD in ", "MVZ.DAD belongs with MVZ.SAI, which is still there",
                  "put MVZ.DAD back from a copy", "in an empty folder with 'mvz --new'"},
       .fix = [](auto&, auto& spare, RunSetting&) {
         EXPECT_EQ(RunWithPipes(spare.Path(), "", {}, {}, {"--new"}).exitStatus, 0);
         return spare.Path();
       }},
      {.what = "no file descriptor left",
       .faulty = {.resource = RLIMIT_NOFILE, .limit = 4},
       .code = 4,
       .advice = {"ulimit -n"},
       .fix = [](auto& d, auto&, RunSetting&) { return d.Path(); }},  // the limit raised: run as usual
      {.what = "a register line that is not a number",
       .make = [](auto& d) { d.Write("MVZ.DAD", Marker + "abc 1/2/3/4\r\n"); },
       .code = 106,
       .advice = {"MVZ.DAD line 2", "mend or remove that line"},
       .fix = [](auto& d, auto&, RunSetting&) {
         std::string text = d.Read("MVZ.DAD");
         text.erase(Marker.size(), std::string("abc 1/2/3/4\r\n").size());
         d.Write("MVZ.DAD", text);
         return d.Path();
       }},
      {.what = "a ranking line that is not a number",
       .make = [](auto& d) { d.Write("MVZ.SAI", " 1 x\r\n"); },
       .code = 106,
       .advice = {"MVZ.SAI line 1", "mend or remove that line"},
       .fix = [](auto& d, auto&, RunSetting&) {
         d.Write("MVZ.SAI", "");  // the one line removed
         return d.Path();
       }},
      {.what = "the input ends before the quiz",
       .faulty = {.input = "2\n.\nV\n"},
       .code = 100,
       .advice = {"every answer is a line ended with Enter"},
       .fix = [](auto& d, auto&, RunSetting&) { return d.Path(); }},  // every line given
      {.what = "the register cut by the file size limit",
       .faulty = {.resource = RLIMIT_FSIZE, .limit = 16},
       .code = 101,
       .advice = {"mvz: MVZ.DAD in ", "ulimit -f", "take the test again"},
       .fix = [](auto& d, auto&, RunSetting&) {
         EXPECT_EQ(d.Read("MVZ.DAD"), StartingRegister) << "no part of a line is left";
         return d.Path();
       }},
      {.what = "a ranking that is read-only for the candidate",
       .make = [](auto& d) { chmod((d.Path() / "MVZ.SAI").c_str(), 0444); },
       .code = 5,
       .advice = {"read-only", "chmod 664"},
       .fix = [](auto& d, auto&, RunSetting&) {
         chmod((d.Path() / "MVZ.SAI").c_str(), 0664);
         return d.Path();
       },
       .asNobody = true},
      {.what = "a folder the candidate may not write",
       .make = [](auto& d) { chmod(d.Path().c_str(), 0555); },
       .code = 5,
       .advice = {"may not write its folder", "chmod 2775"},
       .fix = [](auto& d, auto&, RunSetting&) {
         chmod(d.Path().c_str(), 02775);
         return d.Path();
       },
       .asNobody = true},
      {.what = "the printer out of paper",
       .faulty = {.input = PrintingRoad(), .environment = {"MVZ_PRINTER=/dev/full"}},
       .code = 159,
       .advice = {"mvz: printer /dev/full: ", "set MVZ_PRINTER to another printer or file"},
       .fix = [](auto& d, auto&, RunSetting& then) {
         then = {.input = PrintingRoad(), .environment = {"MVZ_PRINTER=paper"}};
         return d.Path();
       }},
      {.what = "a printer that cannot be opened",
       .faulty = {.input = PrintingRoad(), .environment = {"MVZ_PRINTER=/nonexistent/LPT1"}},
       .code = 160,
       .advice = {"mvz: printer /nonexistent/LPT1: ", "set MVZ_PRINTER to a printer or file"},
       .fix = [](auto& d, auto&, RunSetting& then) {
         then = {.input = PrintingRoad(), .environment = {"MVZ_PRINTER=paper"}};
         return d.Path();
       }},
  };
}

TEST(Advice, EveryFailureSaysWhatToDoAndDoingItWorks) {
  for (const AdviceCase& c : Cases()) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime needs descriptors of its own before main().
    if (c.faulty.resource == RLIMIT_NOFILE) continue;
#endif
    SCOPED_TRACE(c.what);
    DataDirectory dir;
    DataDirectory spare;
    spare.Remove("MVZ.DAD");
    spare.Remove("MVZ.SAI");
    if (c.make) c.make(dir);
    if (c.asNobody && geteuid() == 0) HandToNobody(dir.Path());

    const Finished failed = RunIn(dir.Path(), c.faulty, c.asNobody);
    EXPECT_EQ(failed.exitStatus, c.code) << failed.errors;
    ASSERT_TRUE(failed.errors.starts_with("mvz: ") && failed.errors.ends_with("\n")) << failed.errors;
    EXPECT_EQ(failed.errors.find('\n'), failed.errors.size() - 1) << "one line: " << failed.errors;
    for (const auto& words : c.advice) {
      EXPECT_NE(failed.errors.find(words), std::string::npos) << "says \"" << words << "\": " << failed.errors;
    }

    RunSetting then;
    const fs::path folder = c.fix(dir, spare, then);
    const std::string before = ReadPath(folder / "MVZ.DAD");
    const Finished mended = RunIn(folder, then, c.asNobody);
    EXPECT_EQ(mended.exitStatus, 0) << "after the advice: " << mended.errors;
    EXPECT_TRUE(mended.errors.empty()) << mended.errors;
    EXPECT_EQ(ReadPath(folder / "MVZ.DAD"), before + Candidate + Marker) << "the test is recorded";
    if (then.input == PrintingRoad()) {
      const std::string paper = ReadPath(folder / "paper");
      EXPECT_EQ(std::count(paper.begin(), paper.end(), '\n'), 26) << "the report printed";
    }
  }
}

}  // namespace
}  // namespace mvz::testing
