// The reaper of one test process (test_folders.hpp). Started by the test
// process, it first removes what test processes that are gone have left
// behind; then it reads what its own test process registers and forgets, one
// line each, until that pipe ends, which happens only when the test process
// has ended, however it ended; and then it removes whatever is still
// registered: the accounts' processes, the accounts, the groups, the folders.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_folders.hpp"
#include "throwaway_users.hpp"

namespace {

using mvz::testing::OwnerOfTestName;
using mvz::testing::RemoveFolderTree;

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The processes that run as `uid` (by any of their user ids).
std::vector<pid_t> ProcessesOf(uid_t uid) {
  std::vector<pid_t> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("Uid:")) continue;
      std::istringstream ids(line.substr(4));
      for (uid_t id = 0; ids >> id;) {
        if (id == uid) {
          found.push_back(static_cast<pid_t>(std::stol(name)));
          break;
        }
      }
      break;
    }
  }
  return found;
}

// useradd and userdel take a lock on the account files, which tests side by
// side may hold for a moment; userdel also refuses while a process of the
// account is still there.
void RunUntilDone(const std::string& command, const std::function<bool()>& stillThere) {
  for (int attempt = 0; attempt < 100 && stillThere(); ++attempt) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void RemoveUser(const std::string& name) {
  const passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr) return;
  const uid_t uid = entry->pw_uid;
  if (uid == 0) return;  // never one of ours
  for (int round = 0; round < 100; ++round) {
    const std::vector<pid_t> left = ProcessesOf(uid);
    if (left.empty()) break;
    for (const pid_t pid : left) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  RunUntilDone("userdel " + name, [&] { return getpwnam(name.c_str()) != nullptr; });
}

void RemoveGroup(const std::string& name) {
  RunUntilDone("groupdel " + name, [&] { return getgrnam(name.c_str()) != nullptr; });
}

// Accounts, groups and folders of test processes that are gone. A process id
// still in use, by whatever process, keeps what carries it.
void SweepLeftovers() {
  const auto gone = [](const std::string& name) {
    const pid_t owner = OwnerOfTestName(name);
    return owner > 0 && !Alive(owner);
  };
  // Accounts are the machine's: only a run asked to change it removes them.
  if (geteuid() == 0 && mvz::testing::SystemChangesAsked()) {
    std::vector<std::string> users, groups;
    setpwent();
    while (const passwd* entry = getpwent()) {
      if (gone(entry->pw_name)) users.emplace_back(entry->pw_name);
    }
    endpwent();
    setgrent();
    while (const group* entry = getgrent()) {
      if (gone(entry->gr_name)) groups.emplace_back(entry->gr_name);
    }
    endgrent();
    for (const auto& name : users) RemoveUser(name);
    for (const auto& name : groups) RemoveGroup(name);
  }
  std::error_code ignored;
  const auto temporary = std::filesystem::temp_directory_path(ignored);
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(temporary, ignored)) {
    struct stat status {};
    if (lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    if ((status.st_uid == geteuid() || geteuid() == 0) && gone(entry.path().filename())) {
      folders.push_back(entry.path());
    }
  }
  for (const auto& folder : folders) RemoveFolderTree(folder);
}

}  // namespace

int main() {
  SweepLeftovers();
  std::set<std::string> users, groups, folders;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string verb, kind, value;
    if (!std::getline(words, verb, '\t') || !std::getline(words, kind, '\t') || !std::getline(words, value)) {
      continue;
    }
    std::set<std::string>& registered = kind == "user" ? users : kind == "group" ? groups : folders;
    if (verb == "add") registered.insert(value);
    if (verb == "forget") registered.erase(value);
  }
  for (const auto& name : users) RemoveUser(name);
  for (const auto& name : groups) RemoveGroup(name);
  for (const auto& folder : folders) RemoveFolderTree(folder);
  return 0;
}
