// The tests leave the machine as they found it: what a test process made (its
// folders, and as root its throwaway accounts and group) is gone soon after
// the process is, however it ended, and what test processes that are gone
// left behind is removed by the next one.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_folders.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

namespace fs = std::filesystem;

bool UserExists(const std::string& name) { return getpwnam(name.c_str()) != nullptr; }
bool GroupExists(const std::string& name) { return getgrnam(name.c_str()) != nullptr; }

// True once `gone` holds, within a generous time: the reaper acts after the
// process has ended, and userdel may wait for the account files' lock.
bool SoonTrue(const std::function<bool()>& gone) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!gone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What a child test process made, by name.
struct Made {
  std::vector<std::string> folders;
  std::vector<std::string> users;
  std::vector<std::string> groups;
};

// A child process that makes two folders (and with `accounts` the throwaway
// users and their group), reports their names, and then waits to be ended by
// `end`: a signal number, or 0 to leave with _exit, past every destructor.
Made MadeByAProcessThatEnds(int end, bool accounts) {
  int report[2];
  int hold[2];
  if (pipe(report) != 0 || pipe(hold) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(hold[1]);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    std::string names;
    names += "folder " + MakeTestFolder("harness").string() + "\n";
    names += "folder " + MakeTestFolder("harness").string() + "\n";
    // Never destroyed: only the reaper can remove what these make.
    if (accounts) {
      const auto* users = new ThrowawayUsers;
      names += "user " + users->First().name + "\nuser " + users->Second().name + "\n";
      struct group* entry = getgrgid(users->Group());
      names += std::string("group ") + (entry != nullptr ? entry->gr_name : "?") + "\n";
    }
    names += "done\n";
    if (write(report[1], names.data(), names.size()) != static_cast<ssize_t>(names.size())) _exit(1);
    char c = 0;
    if (end == 0) {
      (void)!read(hold[0], &c, 1);
      _exit(0);
    }
    for (;;) pause();
  }
  close(report[1]);
  close(hold[0]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; text.find("done\n") == std::string::npos && (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  if (end != 0) kill(child, end);
  close(hold[1]);  // the _exit case leaves now
  int status = 0;
  waitpid(child, &status, 0);
  Made made;
  std::istringstream lines(text);
  for (std::string kind, name; lines >> kind && kind != "done" && lines >> name;) {
    (kind == "folder" ? made.folders : kind == "user" ? made.users : made.groups).push_back(name);
  }
  return made;
}

TEST(Leftovers, WhatAnEndedTestProcessMadeIsRemovedHoweverItEnded) {
  const bool accounts = ThrowawayUsers::Possible();
  if (!accounts) std::printf("accounts not tried: %s\n", ThrowawayUsers::WhyNot());
  for (const int end : {SIGINT, SIGTERM, SIGHUP, SIGKILL, 0}) {
    SCOPED_TRACE(end == 0 ? std::string("_exit") : std::string(strsignal(end)));
    const Made made = MadeByAProcessThatEnds(end, accounts);
    ASSERT_EQ(made.folders.size(), 2u);
    ASSERT_EQ(made.users.size(), accounts ? 2u : 0u);
    ASSERT_EQ(made.groups.size(), accounts ? 1u : 0u);
    for (const auto& folder : made.folders) {
      EXPECT_TRUE(SoonTrue([&] { return !fs::exists(folder); })) << folder;
    }
    for (const auto& user : made.users) {
      EXPECT_TRUE(SoonTrue([&] { return !UserExists(user); })) << user;
    }
    for (const auto& group : made.groups) {
      EXPECT_TRUE(SoonTrue([&] { return !GroupExists(group); })) << group;
    }
  }
}

// The id of a process that has ended, as an interrupted earlier run's was.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(Leftovers, WhatGoneTestProcessesLeftIsRemovedByTheNextOne) {
  const pid_t gone = GonePid();
  const std::string tag = std::to_string(gone);
  const fs::path temporary = fs::temp_directory_path();
  // Left as an interrupted run leaves it: unregistered, with a file inside
  // and no write permission.
  const fs::path leftover = temporary / ("mvz-harness-" + tag + "-Gone01");
  fs::create_directories(leftover / "quiz");
  std::ofstream(leftover / "quiz" / "MVZ.DAD") << "-1       \r\n";
  fs::permissions(leftover / "quiz", fs::perms::owner_read | fs::perms::owner_exec);
  // One whose owner is still running (this process), and one of another
  // naming: neither is touched.
  const fs::path alive = temporary / ("mvz-harness-" + std::to_string(getpid()) + "-Alive1");
  const fs::path foreign = temporary / ("mvz-harness-notapid-" + tag);
  fs::create_directories(alive);
  fs::create_directories(foreign);
  const std::string user = "mvzu" + tag + "x0";
  const std::string group = "mvzg" + tag + "x0";
  const bool accounts = ThrowawayUsers::Possible();
  if (accounts) {
    // The account files' lock may be held a moment by tests running beside
    // this one, as their accounts come and go; and their reapers, starting,
    // may already sweep the group away as the leftover it is meant to be.
    const std::string make = "{ getent group " + group + " || groupadd " + group + "; } && useradd -M -N -g " +
                             group + " -d /nonexistent -s /usr/sbin/nologin " + user;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      made = std::system((make + " >/dev/null 2>&1").c_str()) == 0;
      if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(made) << make;
  }

  // The next test process: its reaper starts with what it first registers.
  const Made made = MadeByAProcessThatEnds(0, false);
  EXPECT_TRUE(SoonTrue([&] { return !fs::exists(leftover); })) << leftover;
  if (accounts) {
    EXPECT_TRUE(SoonTrue([&] { return !UserExists(user); })) << user;
    EXPECT_TRUE(SoonTrue([&] { return !GroupExists(group); })) << group;
  }
  for (const auto& folder : made.folders) EXPECT_TRUE(SoonTrue([&] { return !fs::exists(folder); }));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(foreign));
  fs::remove_all(alive);
  fs::remove_all(foreign);
}

TEST(Leftovers, OwnersAreReadFromTheNamesTheTestsGive) {
  struct Case {
    std::string name;
    pid_t owner;
  };
  const std::vector<Case> cases{
      {"mvz-test-1234-AbC9xZ", 1234},  {"mvz-shared-77-q1w2e3", 77}, {"mvz-a-b-99-000000", 99},
      {"mvzu1234x0", 1234},            {"mvzg5x12", 5},
      {"mvz-test-AbC9xZ", 0},          {"mvz-shared-q1w2e3", 0},     {"mvz-test-12-short", 0},
      {"mvz-pt.json", 0},              {"mvzu12x", 0},               {"mvzux0", 0},
      {"mvzq12x0", 0},                 {"mvzu12y0", 0},              {"mvzu-1x0", 0},
      {"mvz-test-0-AbC9xZ", 0},        {"other-1234-AbC9xZ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnerOfTestName(c.name), c.owner) << c.name;
  EXPECT_EQ(OwnerOfTestName(TestAccountName(AccountKind::User)), getpid());
  EXPECT_EQ(OwnerOfTestName(TestAccountName(AccountKind::Group)), getpid());
}

}  // namespace
}  // namespace mvz::testing
