#include "test_folders.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace mvz::testing {
namespace {

// The write end of the pipe to this process's reaper (-1 before it starts).
// Closed only by the process's end, which is what tells the reaper to act.
int reaperPipe = -1;
std::mutex reaperMutex;

// A child of a test process is a process of its own: what it registers goes
// to a reaper of its own, which acts when the child ends.
void LeaveTheParentsReaper() {
  if (reaperPipe >= 0) close(reaperPipe);
  reaperPipe = -1;
}

void StartReaper() {
  static const bool forksLeaveIt = pthread_atfork(nullptr, nullptr, LeaveTheParentsReaper) == 0;
  (void)forksLeaveIt;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe for the reaper");
  // The child of a process with threads makes only async-signal-safe calls
  // until the reaper starts.
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork for the reaper");
  if (child == 0) {
    // Out of the test's session and process group, deaf to the signals that
    // end the test, so that it is still there to clean up after them.
    setsid();
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_IGN);
    dup2(ends[0], 0);
    const int nothing = open("/dev/null", O_WRONLY);
    if (nothing >= 0) {
      dup2(nothing, 1);
      dup2(nothing, 2);
    }
    close_range(3, ~0U, 0);
    execl(MVZ_REAPER, MVZ_REAPER, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  reaperPipe = ends[1];
}

// One line to the reaper: "add KIND VALUE" or "forget KIND VALUE".
void Tell(std::string_view verb, std::string_view kind, std::string_view value) {
  const std::lock_guard lock(reaperMutex);
  if (reaperPipe < 0) StartReaper();
  std::string line(verb);
  line += '\t';
  line += kind;
  line += '\t';
  line += value;
  line += '\n';
  // Lines this short reach a pipe whole.
  for (std::string_view rest = line; !rest.empty();) {
    const ssize_t n = write(reaperPipe, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the reaper is gone");
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

const char* KindWord(AccountKind kind) { return kind == AccountKind::User ? "user" : "group"; }

}  // namespace

std::filesystem::path MakeTestFolder(std::string_view kind) {
  std::string pattern = (std::filesystem::temp_directory_path() /
                         ("mvz-" + std::string(kind) + "-" + std::to_string(getpid()) + "-XXXXXX"))
                            .string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  Tell("add", "folder", pattern);
  return pattern;
}

void RemoveTestFolder(const std::filesystem::path& folder) {
  RemoveFolderTree(folder);
  Tell("forget", "folder", folder.string());
}

void RemoveFolderTree(const std::filesystem::path& folder) {
  std::error_code ignored;
  // A test may leave a folder without write or search permission.
  for (auto entry = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, ignored);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(folder, ignored);
}

std::string TestAccountName(AccountKind kind) {
  static std::atomic<int> counter{0};
  return std::string("mvz") + (kind == AccountKind::User ? 'u' : 'g') + std::to_string(getpid()) + "x" +
         std::to_string(counter++);
}

void WatchAccount(AccountKind kind, const std::string& name) { Tell("add", KindWord(kind), name); }

void ForgetAccount(AccountKind kind, const std::string& name) { Tell("forget", KindWord(kind), name); }

pid_t OwnerOfTestName(std::string_view name) {
  // mvz-KIND-PID-XXXXXX
  if (name.starts_with("mvz-")) {
    const auto end = name.rfind('-');
    const auto start = end == std::string_view::npos || end == 0 ? end : name.rfind('-', end - 1);
    if (start == std::string_view::npos || start < 4 || end - start < 2 || name.size() - end != 7) return 0;
    name = name.substr(start + 1, end - start - 1);
  } else if (name.size() > 4 && name.starts_with("mvz") && (name[3] == 'u' || name[3] == 'g')) {
    // mvzuPIDxN, mvzgPIDxN
    const auto x = name.find('x', 4);
    if (x == std::string_view::npos || x + 1 == name.size()) return 0;
    for (const char c : name.substr(x + 1)) {
      if (c < '0' || c > '9') return 0;
    }
    name = name.substr(4, x - 4);
  } else {
    return 0;
  }
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  return error == std::errc() && end == name.data() + name.size() && pid > 0 ? pid : 0;
}

}  // namespace mvz::testing
