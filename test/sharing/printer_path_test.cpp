// A printer named in MVZ_PRINTER by a relative path is inside the data
// folder, where another member may plant names: it gets the rule the spool
// file LPT1 has. Another user's link on the way is not followed, a file with
// a second name is not written, and the candidate's own file comes out of
// every run as it went in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "sharing_scene.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

struct PrinterPathCase {
  const char* what;
  std::string printer;                        // MVZ_PRINTER, relative to the data folder
  std::function<void(const Scene&)> prepare;  // what the second member plants
  int exitStatus;
  std::string message;  // on standard error, when not empty
};

// The second member's link at `name` (in the data folder) to `target`.
std::function<void(const Scene&)> SecondsLink(const std::string& name, std::function<std::string(const Scene&)> target) {
  return [name, target](const Scene& s) {
    MakePrivateFile(s);
    const std::string at = (s.folder / name).string();
    const std::string to = target(s);
    ASSERT_TRUE(ActAs(s.users.Second(), [&] { return symlink(to.c_str(), at.c_str()) == 0; }));
  };
}

std::string PrivateFilePath(const Scene& s) { return PrivateFile(s).string(); }
std::string PrivateFolderPath(const Scene& s) { return PrivateFile(s).parent_path().string(); }

TEST(PrinterPath, ARelativeOneGetsTheSpoolFilesRule) {
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const std::vector<PrinterPathCase> cases = {
      {"a link of another member at the printer's name", "report.txt", SecondsLink("report.txt", PrivateFilePath),
       160, "printer report.txt: a symbolic link of another user"},
      {"a link of another member on the way", "sub/private.txt", SecondsLink("sub", PrivateFolderPath), 160,
       "printer sub/private.txt: a symbolic link of another user"},
      {"a hard link of another member to the candidate's file", "report.txt",
       [](const Scene& s) {
         MakePrivateFile(s);
         // A file of the candidate's that others may read and write, where
         // they can reach it.
         const auto own = s.folder.Outside("proj");
         std::filesystem::create_directory(own);
         ASSERT_EQ(chmod(own.c_str(), 0755), 0);
         const std::string plan = (own / "plan.txt").string();
         std::ofstream(plan, std::ios::binary) << Secret;
         ASSERT_EQ(chown(plan.c_str(), s.users.First().uid, s.users.Group()), 0);
         ASSERT_EQ(chmod(plan.c_str(), 0664), 0);
         const std::string at = (s.folder / "report.txt").string();
         ASSERT_TRUE(ActAs(s.users.Second(), [&] { return link(plan.c_str(), at.c_str()) == 0; }));
       },
       160, "printer report.txt: a file with other names"},
      {"nothing there: the report is made", "report.txt", [](const Scene& s) { MakePrivateFile(s); }, 0, ""},
  };
  for (const PrinterPathCase& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder folder(SharedKind::GroupFolder, users.First());
    const Scene scene{users, folder};
    c.prepare(scene);
    Answers printing;
    printing.print = "S";
    const Finished end = RunWithPipes(folder.Path(), AsTyped(RoadOf(printing)), {"MVZ_PRINTER=" + c.printer},
                                      StartAs(users.First()));
    EXPECT_EQ(end.exitStatus, c.exitStatus) << end.errors;
    if (!c.message.empty()) {
      EXPECT_NE(end.errors.find(c.message), std::string::npos) << end.errors;
    }
    PrivateFileUntouched(scene);
    const auto plan = folder.Outside("proj") / "plan.txt";
    if (std::filesystem::exists(plan)) {
      EXPECT_EQ(ReadPath(plan), Secret) << "the hard-linked file unchanged";
    }
    if (c.exitStatus == 0) {
      EXPECT_NE(ReadPath(folder / "report.txt").find("ANA SOUZA"), std::string::npos) << "the report is printed";
    }
  }
}

}  // namespace
}  // namespace mvz::testing
