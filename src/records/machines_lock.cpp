#include "records/machines_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "mvz/records/register.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/held_lock_file.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/server_status.hpp"
#include "mvz/system/stop_check.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "records/data_files.hpp"
#include "records/rebuild_lock.hpp"

namespace mvz::records {
namespace {

// Words no other run on any machine writes: the host, the process and 64
// random bits, each to its full width, so that every lock's words are as
// long as every other's.
std::string UniqueWords() {
  std::string name;
  for (const char c : system::MachineName()) {
    if (name.size() == 32) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    name += plain ? c : '_';
  }
  name.resize(32, '_');
  const std::uint64_t random = system::RandomBits();
  std::array<char, 80> words{};
  std::snprintf(words.data(), words.size(), "%s.%010d.%016llx", name.c_str(), system::ProcessNumber(),
                static_cast<unsigned long long>(random));
  return words.data();
}

// Our own file, made new (never one that is there already) and holding
// `words`; errno says why not.
bool MakeOwnFile(int folder, const std::string& name, const std::string& words) {
  system::FileHandle file(
      system::OpenIn(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644));
  if (!file.IsOpen()) return false;
  const std::string line = words + "\n";
  if (!system::WriteAll(file.Get(), line) || !system::SyncToDisk(file.Get())) {
    const int error = errno;
    (void)system::RemoveIn(folder, name);
    errno = error;
    return false;
  }
  return true;
}

// True when the file under the lock's name holds `words`. It is opened
// without following a link and without waiting (a FIFO planted there would
// wait for a writer), and read only if it is a regular file.
bool HoldsOurWords(int folder, const std::string& words) {
  const std::string name(MachinesLockName);
  system::FileHandle file(system::OpenIn(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (!file.IsOpen() || !system::StatusOfOpen(file.Get(), status) || !S_ISREG(status.st_mode)) return false;
  std::array<char, 128> text{};
  const ssize_t count = system::ReadUpTo(file.Get(), text.data(), text.size(), 0);
  return count > 0 && std::string_view(text.data(), static_cast<std::size_t>(count)) == words + "\n";
}

// The server's time now: our own file's time of change, set by the server
// when it was written, plus the time since then by this machine's clock.
struct ServerClock {
  time_t madeAt = 0;
  std::chrono::steady_clock::time_point madeHere = std::chrono::steady_clock::now();
  [[nodiscard]] time_t Now() const {
    return madeAt + static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::steady_clock::now() - madeHere)
                                            .count());
  }
};

// Removes a lock that has gone stale by the server's clock. True when there
// was one to remove, or none at all: the next try may have it.
bool RemoveIfStale(int folder, const ServerClock& clock) {
  const std::string name(MachinesLockName);
  struct stat status {};
  if (!system::StatusIn(folder, name, status)) return errno == ENOENT;
  if (clock.Now() - status.st_mtime <= StaleLockSeconds) return false;
  return system::RemoveIn(folder, name) || errno == ENOENT;
}

[[noreturn]] void NoLinksHere(int folder, int error) {
  throw system::FileRefusal(
      ErrorCode::FileAccessDenied, folder, MachinesLockName,
      Formatted(Translated("this share cannot make the links that its lock is made with (%s); "
                           "take the test in a folder on this machine, or on a share that makes "
                           "links (see SHARING BETWEEN MACHINES in 'man 6 mvz')"),
                std::strerror(error)));
}

// A failed link that no lock can follow. EPERM is also what sshfs makes of
// the server's plain "failure" when the name is taken, so it counts only
// while there is no lock to be seen.
// How many such refusals in a row, each with no lock to be seen, make a
// share without links.
constexpr int UnexplainedRefusals = 3;

bool LinksUnsupported(int folder, int error) {
  if (error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EXDEV) return true;
  if (error != EPERM) return false;
  struct stat status {};
  return !system::StatusIn(folder, std::string(MachinesLockName), status) && errno == ENOENT;
}

}  // namespace

MachinesLock::MachinesLock(int folder, const BusyWait& busy, int patienceMs)
    : folder_(folder), words_(UniqueWords()), temporary_(std::string(".") + std::string(MachinesLockName) + "." + words_) {
  system::NoteHeldLockFile(folder_, temporary_.c_str(), nullptr);
  if (!MakeOwnFile(folder_, temporary_, words_)) {
    const int error = errno;
    system::ForgetHeldLockFile();
    throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), folder_, temporary_, error);
  }
  ServerClock clock;
  {
    struct stat made {};
    if (system::StatusIn(folder_, temporary_, made)) clock.madeAt = made.st_mtime;
  }
  const std::string lock(MachinesLockName);
  int waitedMs = 0;
  int pauseMs = 1;
  int quickTries = 0;  // tries again at once after a lock went away, a few at most
  int unexplained = 0;  // refusals in a row with no lock to be seen
  try {
    for (;;) {
      // Its answer only tells what cannot work at all; whether the lock is
      // ours the name's file says.
      if (!system::LinkIn(folder_, temporary_, lock)) {
        const int error = errno;
        if (LinksUnsupported(folder_, error)) {
          // A lock let go between the link and the look looks the same as a
          // share without links; only the share says so every time.
          if (error != EPERM || ++unexplained >= UnexplainedRefusals) NoLinksHere(folder_, error);
          continue;
        }
      }
      unexplained = 0;
      if (HoldsOurWords(folder_, words_)) {
        held_ = true;
        break;
      }
      if (RemoveIfStale(folder_, clock) && quickTries++ < 3) continue;
      if (patienceMs >= 0 && waitedMs >= patienceMs) break;
      system::PauseFor(busy, pauseMs);
      quickTries = 0;
      waitedMs += pauseMs;
      pauseMs = std::min(2 * pauseMs, LongestLockPauseMs);
    }
  } catch (...) {
    (void)system::RemoveIn(folder_, temporary_);
    system::ForgetHeldLockFile();
    throw;
  }
  // The lock's own name keeps the file; ours is not needed any more.
  system::NoteHeldLockFile(folder_, nullptr, held_ ? MachinesLockName.data() : nullptr);
  (void)system::RemoveIn(folder_, temporary_);
  if (!held_) system::ForgetHeldLockFile();
}

MachinesLock::~MachinesLock() {
  if (!held_) return;
  // Only a lock that is still ours: one found stale and made anew by
  // another run is theirs.
  if (HoldsOurWords(folder_, words_)) (void)system::RemoveIn(folder_, std::string(MachinesLockName));
  system::ForgetHeldLockFile();
}

int LinksFailIn(int folder) {
  const std::string words = UniqueWords();
  const std::string first = std::string(".") + std::string(MachinesLockName) + ".try." + words;
  const std::string second = first + ".link";
  if (!MakeOwnFile(folder, first, words)) return errno;
  int error = 0;
  if (!system::LinkIn(folder, first, second)) {
    error = errno;
  } else {
    (void)system::RemoveIn(folder, second);
  }
  (void)system::RemoveIn(folder, first);
  return error;
}

system::FileHandle OpenRegisterAsTheServerHasIt(int folder, int flags) {
  system::FileHandle file = OpenDataFile(folder, RegisterFileName, flags);
  if (!system::RefreshStatusFromServer(file.Get())) {
    throw system::FileError(ErrorCode::DiskRead, folder, RegisterFileName, errno);
  }
  return file;
}

}  // namespace mvz::records
