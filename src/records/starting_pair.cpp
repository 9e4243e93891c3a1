// The starting pair of --new: both names looked at first, each file made
// exclusively and flushed, then the folder; a failure takes back what was
// made.
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/system_calls.hpp"

namespace mvz::records {
namespace {

struct StartingFile {
  std::string name;
  std::string bytes;
};

// The register holds one end-marker line, the ranking one line with score -1.
std::array<StartingFile, 2> StartingPair() {
  return {StartingFile{std::string(RegisterFileName), EndMarkerLineOf(-1)},
          StartingFile{std::string(RankingFileName), std::string(StartingRankingLine)}};
}

// Writes all of `bytes` and waits for the disk; 0 or the error number.
int WriteWhole(int fd, std::string_view bytes) {
  return system::WriteAll(fd, bytes) && system::SyncToDisk(fd) ? 0 : errno;
}

// Removes `name` only while it is still the file open on `fd`: a file that
// someone put there meanwhile is left alone. Should that fail too, there is
// nothing better left to do than to report the first failure.
void RemoveIfOurs(int folder, const std::string& name, int fd) {
  struct stat ours {};
  struct stat there {};
  if (!system::StatusOfOpen(fd, ours) || !system::StatusIn(folder, name, there)) return;
  if (system::IdentityOf(ours) == system::IdentityOf(there)) (void)system::RemoveIn(folder, name);
}

StartingPairOutcome Failed(std::string name, int error) {
  return {StartingPairOutcome::Result::Failed, std::move(name), error};
}

}  // namespace

StartingPairOutcome CreateStartingPair(int at) {
  const std::array<StartingFile, 2> pair = StartingPair();
  const system::FileHandle folder(system::OpenIn(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return Failed(".", errno);
  // Both names are looked at before anything is made, so that an existing
  // ranking is never joined by a new register (or the other way round).
  for (const StartingFile& file : pair) {
    struct stat there {};
    if (system::StatusIn(folder.Get(), file.name, there)) {
      return {StartingPairOutcome::Result::AlreadyThere, file.name, EEXIST};
    }
    if (errno != ENOENT) return Failed(file.name, errno);
  }
  std::array<system::FileHandle, 2> made;
  const auto takeBack = [&] {
    for (std::size_t j = 0; j < made.size(); ++j) {
      if (made[j].IsOpen()) RemoveIfOurs(folder.Get(), pair[j].name, made[j].Get());
    }
  };
  for (std::size_t i = 0; i < pair.size(); ++i) {
    const StartingFile& file = pair[i];
    made[i] = system::FileHandle(
        system::OpenIn(folder.Get(), file.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const int cause = !made[i].IsOpen() ? errno : WriteWhole(made[i].Get(), file.bytes);
    if (cause == 0) continue;
    takeBack();
    if (cause == EEXIST) return {StartingPairOutcome::Result::AlreadyThere, file.name, EEXIST};
    return Failed(file.name, cause);
  }
  // The new names reach the disk with their contents, or the pair is taken back.
  if (!system::SyncToDisk(folder.Get())) {
    const int cause = errno;
    takeBack();
    return Failed(".", cause);
  }
  return {};
}

}  // namespace mvz::records
