// Real users for tests of a folder shared by several candidates: two
// throwaway accounts in a throwaway group, made with useradd and groupadd and
// removed again however the test ends (test_folders.hpp). Needs root, and
// MVZ_TEST_SYSTEM_CHANGES=1 in the environment; tests skip without them,
// saying so.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mvz::testing {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;  // the shared group
};

// How a folder is shared.
enum class SharedKind {
  GroupFolder,   // owned by the first user and the group, mode 2775, files 664
  StickyFolder,  // owned by root, mode 1777 (like /tmp), files 666 of the first user
};

// The machine itself (its accounts, groups and mounts) is changed by a test
// only when the one who runs the tests asks for it: MVZ_TEST_SYSTEM_CHANGES=1,
// which make test sets as root. A package build runs the same tests as root
// on a builder whose accounts are not the tests' to make.
// The reapers of the tests' leftovers (leftover_reaper.cpp) ask it too: a
// build that may not make accounts removes none either.
inline constexpr const char* SystemChangesVariable = "MVZ_TEST_SYSTEM_CHANGES";
inline bool SystemChangesAsked() {
  const char* asked = std::getenv(SystemChangesVariable);
  return asked != nullptr && std::string_view(asked) == "1";
}
// Why a test that would change the machine was skipped, when it was not
// asked to.
const char* SystemChangesNotAsked();

class ThrowawayUsers {
 public:
  // True when accounts can be made here (asked to, root, with useradd at hand).
  static bool Possible();
  // Why not, for a skipped test to say.
  static const char* WhyNot();

  ThrowawayUsers();  // throws std::runtime_error if the accounts cannot be made
  ~ThrowawayUsers();
  ThrowawayUsers(const ThrowawayUsers&) = delete;
  ThrowawayUsers& operator=(const ThrowawayUsers&) = delete;

  [[nodiscard]] const Account& First() const { return first_; }
  [[nodiscard]] const Account& Second() const { return second_; }
  [[nodiscard]] gid_t Group() const { return group_; }

 private:
  std::string groupName_;
  gid_t group_ = 0;
  Account first_;
  Account second_;
};

// A folder of the given kind with the starting register and ranking, both
// owned by `owner`, under a private parent that everyone may pass through.
// Removed, with everything in it, when the object goes.
class SharedFolder {
 public:
  SharedFolder(SharedKind kind, const Account& owner);
  ~SharedFolder();
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  [[nodiscard]] SharedKind Kind() const { return kind_; }
  // A path beside the folder, in the private parent: where a candidate's
  // own files stand for the tests.
  [[nodiscard]] std::filesystem::path Outside(const std::string& name) const { return parent_ / name; }

  // A file of `owner` with the given bytes and mode, made here as they would.
  void Write(const std::string& name, std::string_view bytes, const Account& owner, mode_t mode) const;
  [[nodiscard]] std::string Read(const std::string& name) const;

 private:
  std::filesystem::path parent_;
  std::filesystem::path path_;
  SharedKind kind_;
};

// In a child process: takes the account's identity (its group as the only
// one), or ends the child with status 126.
void BecomeUser(const Account& account);

// For PtySession's or RunWithPipes's `beforeExec`: the program is opened
// while still root (the build tree may be out of the user's reach), then
// the child takes the account's identity (its group as the only one) and
// starts it. Signals are already at their defaults.
std::function<void()> StartAs(const Account& account);

// Runs `work` in a child process that has taken the account's identity, and
// waits for it (a few seconds at most): how a test acts as another user of
// the folder. True when `work` returned true.
bool ActAs(const Account& account, const std::function<bool()>& work);

}  // namespace mvz::testing
