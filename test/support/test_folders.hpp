// What the tests make on the machine (temporary folders, and as root system
// accounts and groups) is removed on every way out of a test process: by the
// test itself when it ends, and otherwise (Ctrl-C, SIGTERM, a crash, SIGKILL
// from ctest's timeout) by a reaper process that outlives it. Each test
// process starts its reaper with the first thing it registers; the reaper
// first removes what earlier test processes that are gone left behind.
//
// Names carry the owning test process's id: /tmp/mvz-KIND-PID-XXXXXX,
// accounts mvzuPIDxN and groups mvzgPIDxN.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace mvz::testing {

// A new empty folder in the temporary folder, registered for removal.
std::filesystem::path MakeTestFolder(std::string_view kind);
// Removes the folder and all it holds (whatever its modes), and forgets it.
void RemoveTestFolder(const std::filesystem::path& folder);
// Removes a folder and all it holds, whatever its modes.
void RemoveFolderTree(const std::filesystem::path& folder);

enum class AccountKind { User, Group };
// A name for a new account or group of this test process.
std::string TestAccountName(AccountKind kind);
// Registered before the account is made, so that no moment leaves one
// unregistered; forgotten once the test has removed it itself.
void WatchAccount(AccountKind kind, const std::string& name);
void ForgetAccount(AccountKind kind, const std::string& name);

// The name's owning test process id, for a name made above; 0 for any other.
pid_t OwnerOfTestName(std::string_view name);

}  // namespace mvz::testing
