/*
 * Makes two system accounts in one new group, folders that both can write to, and child processes
 * that run as either of them. Each name is registered for removal before its account or group is
 * made, and forgotten only once the tool that removes it has succeeded, so a leftover stays
 * registered. The ids looked up for an Account serve the rest: SharedFolder hands files over with
 * them, and StartAs and ActAs switch to them through BecomeUser, which must run in a child because
 * the switch cannot be undone.
 */
#include "throwaway_users.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"
#include "test_folders.hpp"

extern char** environ;

namespace mvz::testing {
namespace {

// useradd and groupadd take a lock on the account files; tests running side
// by side may find it taken for a moment.
bool RunTool(const std::string& command) {
  // Every non-zero exit is retried, whatever its cause, so a lasting error is reported only after
  // 50 tries, at least five seconds later.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Account MakeUser(const std::string& group, gid_t gid) {
  Account account{TestAccountName(AccountKind::User), 0, gid};
  WatchAccount(AccountKind::User, account.name);
  // With -N useradd makes no group named after the user, which leaves the shared group as the
  // primary one; -M makes no home folder.
  if (!RunTool("useradd -M -N -g " + group + " -d /nonexistent -s /usr/sbin/nologin " + account.name)) {
    throw std::runtime_error("useradd " + account.name);
  }
  const passwd* entry = getpwnam(account.name.c_str());
  if (entry == nullptr) throw std::runtime_error("no passwd entry for " + account.name);
  account.uid = entry->pw_uid;
  return account;
}

}  // namespace

// The order matters: setgroups and setgid need root's rights, which setuid gives up, so it comes
// last. Replacing the group list also drops root's supplementary groups, which would otherwise
// still grant access.
void BecomeUser(const Account& account) {
  const gid_t groups[] = {account.gid};
  if (setgroups(1, groups) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(126);
}

namespace {

// Under fakeroot the user ids are pretended: useradd would fail.
bool UnderFakeroot() { return std::getenv("FAKEROOTKEY") != nullptr; }

}  // namespace

const char* SystemChangesNotAsked() {
  return "changes the machine (accounts, groups or mounts), which only MVZ_TEST_SYSTEM_CHANGES=1 allows "
         "(make test sets it as root; a package build never does)";
}

bool ThrowawayUsers::Possible() {
  return SystemChangesAsked() && geteuid() == 0 && !UnderFakeroot() && access("/usr/sbin/useradd", X_OK) == 0;
}

// Checks in the same order as Possible and names the first condition not met. The last text is
// what remains once the others hold, so the answer means something only when Possible is false.
const char* ThrowawayUsers::WhyNot() {
  if (!SystemChangesAsked()) return SystemChangesNotAsked();
  if (geteuid() != 0 || UnderFakeroot()) {
    return "needs root: it makes two throwaway accounts and a group to share a folder between them "
           "(make test as root runs it, and removes them again)";
  }
  return "needs useradd and groupadd (Debian's passwd package) to make throwaway accounts";
}

ThrowawayUsers::ThrowawayUsers() : groupName_(TestAccountName(AccountKind::Group)) {
  WatchAccount(AccountKind::Group, groupName_);
  if (!RunTool("groupadd " + groupName_)) throw std::runtime_error("groupadd " + groupName_);
  try {
    const group* entry = getgrnam(groupName_.c_str());
    if (entry == nullptr) throw std::runtime_error("no group entry for " + groupName_);
    group_ = entry->gr_gid;
    first_ = MakeUser(groupName_, group_);
    second_ = MakeUser(groupName_, group_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the removal is done here. The name is
    // empty if the first MakeUser threw. The user goes before the group, since groupdel refuses a
    // group that is still some user's primary one.
    if (!first_.name.empty()) RunTool("userdel " + first_.name);
    RunTool("groupdel " + groupName_);
    throw;
  }
}

ThrowawayUsers::~ThrowawayUsers() {
  // The tests end their runs before this; userdel is retried while the last
  // of them is still being reaped.
  for (const Account* account : {&first_, &second_}) {
    if (!account->name.empty() && RunTool("userdel " + account->name)) {
      ForgetAccount(AccountKind::User, account->name);
    }
  }
  if (RunTool("groupdel " + groupName_)) ForgetAccount(AccountKind::Group, groupName_);
}

SharedFolder::SharedFolder(SharedKind kind, const Account& owner)
    : parent_(MakeTestFolder("shared")), kind_(kind) {
  chmod(parent_.c_str(), 0711);  // passable, not listable
  path_ = parent_ / "quiz";
  if (mkdir(path_.c_str(), 0700) != 0) throw std::runtime_error("mkdir " + path_.string());
  // The set-group-ID bit in 02775 gives files made inside the folder's group, whichever account
  // makes them. With 01777 anyone may create files, but the sticky bit keeps users from deleting
  // or renaming each other's.
  if (kind == SharedKind::GroupFolder) {
    if (chown(path_.c_str(), owner.uid, owner.gid) != 0 || chmod(path_.c_str(), 02775) != 0) {
      throw std::runtime_error("cannot share " + path_.string());
    }
  } else if (chmod(path_.c_str(), 01777) != 0) {
    throw std::runtime_error("cannot share " + path_.string());
  }
  const mode_t mode = kind == SharedKind::GroupFolder ? 0664 : 0666;
  Write("MVZ.DAD", "-1       \r\n", owner, mode);
  Write("MVZ.SAI", " 1 -1\r\n", owner, mode);
}

SharedFolder::~SharedFolder() { RemoveTestFolder(parent_); }

void SharedFolder::Write(const std::string& name, std::string_view bytes, const Account& owner,
                         mode_t mode) const {
  const auto file = path_ / name;
  {
    // The stream closes at the end of this block, so nothing is still buffered when the file
    // changes hands.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  if (chown(file.c_str(), owner.uid, owner.gid) != 0 || chmod(file.c_str(), mode) != 0) {
    throw std::runtime_error("cannot hand over " + file.string());
  }
}

std::string SharedFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::function<void()> StartAs(const Account& account) {
  return [account] {
    // Opened before the switch and run through its descriptor, so the account needs no search
    // permission on the folders leading to the program. Status 126 means the open or the switch
    // failed, 127 that the exec did.
    const int program = open(ProgramPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0) _exit(126);
    BecomeUser(account);
    char* const arguments[] = {const_cast<char*>("mvz"), nullptr};
    fexecve(program, arguments, environ);
    _exit(127);
  };
}

// The work runs in a forked child, so what it changes in memory is lost and only its result
// returns, as exit status 0 or 1. False also covers a failed fork or switch, death by a signal and
// the ten-second deadline.
bool ActAs(const Account& account, const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    BecomeUser(account);
    // A file created with mode 0666 thus becomes 0664, which the shared group can write.
    umask(002);
    _exit(work() ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Collects the killed child, so that no zombie is left behind.
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace mvz::testing
