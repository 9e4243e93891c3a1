#include "records/new_ranking_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mvz/records/ranking.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "records/data_files.hpp"
#include "records/ranking_place.hpp"

namespace mvz::records {
namespace {

constexpr int NameAttempts = 64;

// "MVZ.SAI." and 16 random hexadecimal digits.
// Without random bytes, the process, the clock and the attempt make it new.
std::string FreshName(int attempt) {
  const std::uint64_t random = system::RandomBits(static_cast<std::uint64_t>(attempt));
  std::array<char, 17> digits{};
  std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(random));
  return std::string(RankingFileName) + "." + digits.data();
}

constexpr std::size_t FreshDigits = 16;

// True for a name FreshName could have given.
bool IsAFreshName(std::string_view name) {
  const std::string prefix = std::string(RankingFileName) + ".";
  if (name.size() != prefix.size() + FreshDigits || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Makes something under fresh names with `make` (false and errno when it
// could not) until a name is free, and returns that name; any failure other
// than a name already taken ends the run.
template <typename Make>
std::string UnderAFreshName(int directory, std::string_view ranking, Make make) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string name = FreshName(attempt);
    if (make(name)) return name;
    if (errno != EEXIST) {
      const int error = errno;
      throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), directory, ranking, error);
    }
  }
  throw system::FileError(ErrorCode::DiskWrite, directory, ranking, EEXIST);
}

// The rename is on the disk only once the directory is.
void SyncDirectory(int directory, std::string_view ranking) {
  const system::FileHandle self = OpenFolder(directory, ".");
  if (!system::SyncToDisk(self.Get())) throw system::FileError(ErrorCode::DiskWrite, directory, ranking, errno);
}

}  // namespace

NewRankingFile::NewRankingFile(const DataFilePlace& place, int dataDirectory)
    : place_(place), directory_(place.folder.Get()), old_(place.found) {
  CheckRankingStillThere(place_, dataDirectory);
  // An unnamed file is named at the end through /proc, or by a privilege
  // most users lack: without /proc it is made under a name from the start.
  if (!system::ProcIsMounted()) {
    CreateNamed();
    return;
  }
  const int fd = system::OpenUnnamedIn(directory_, 0600);
  if (fd >= 0) {
    file_ = system::FileHandle(fd);
    return;
  }
  // Only a file system without unnamed files sends us to a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    const int error = errno;
    throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), directory_, place_.name, error);
  }
  CreateNamed();
}

NewRankingFile::~NewRankingFile() {
  file_.Close();
  if (!replaced_ && !name_.empty()) (void)system::RemoveIn(directory_, name_);
}

void NewRankingFile::CreateNamed() {
  name_ = UnderAFreshName(directory_, place_.name, [this](const std::string& name) {
    const int fd = system::OpenIn(directory_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    file_ = system::FileHandle(fd);
    return true;
  });
}

void NewRankingFile::Reserve(std::uint64_t total) {
  // The file keeps the size of what is written, so a run that stops short
  // leaves no stretch of nothing at its end.
  if (total > 0 && !system::SetBlocksAside(file_.Get(), 0, static_cast<off_t>(total))) {
    throw system::FileError(ErrorCode::DiskWrite, directory_, place_.name, errno);
  }
}

void NewRankingFile::Append(std::string_view bytes) {
  if (!system::WriteAll(file_.Get(), bytes, written_)) {
    throw system::FileError(ErrorCode::DiskWrite, directory_, place_.name, errno);
  }
  written_ += static_cast<off_t>(bytes.size());
}

void NewRankingFile::StartWriteBack(std::uint64_t from, std::uint64_t to) {
  // Only a head start: whatever goes wrong with the disk, the flush in
  // ReplaceRanking reports it.
  system::StartWriteBack(file_.Get(), static_cast<off_t>(from), static_cast<off_t>(to - from));
}

// A name for the unnamed file, under which it is then renamed into place.
void NewRankingFile::LinkUnderNewName() {
  name_ = UnderAFreshName(directory_, place_.name, [&](const std::string& name) {
    return system::LinkOpenFileIn(file_.Get(), directory_, name);
  });
}

void NewRankingFile::ReplaceRanking() {
  // Ownership is a courtesy: only root may give a file away, and others may
  // pass on only a group they belong to. If neither works, it stays ours.
  if (!system::GiveTo(file_.Get(), old_.st_uid, old_.st_gid)) {
    (void)system::GiveTo(file_.Get(), static_cast<uid_t>(-1), old_.st_gid);
  }
  // Whoever could read or write the ranking still can; no set-id or sticky
  // bit travels with it.
  if (!system::SetModeOf(file_.Get(), old_.st_mode & 0777)) {
    throw system::FileError(ErrorCode::DiskWrite, directory_, place_.name, errno);
  }
  if (!system::SyncToDisk(file_.Get())) throw system::FileError(ErrorCode::DiskWrite, directory_, place_.name, errno);
  if (name_.empty()) LinkUnderNewName();
  file_.Close();
  if (!system::RenameIn(directory_, name_, place_.name)) {
    const int error = errno;
    throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskWrite), directory_, place_.name, error);
  }
  replaced_ = true;
  SyncDirectory(directory_, place_.name);
}

void RemoveLeftoverRankings(const DataFilePlace& place) {
  const int folder = place.folder.Get();
  const struct stat folderStatus = system::StatusOf({folder, folder, "."});
  system::FileHandle listing = OpenFolder(folder, ".");
  std::vector<std::string> names;
  if (!system::NamesIn(std::move(listing), names)) {
    throw system::FileError(ErrorCode::DiskRead, folder, ".", errno);
  }
  const gid_t mine = system::RunningGroup();
  for (const std::string& name : names) {
    if (!IsAFreshName(name)) continue;
    struct stat leftover {};
    if (!system::StatusIn(folder, name, leftover)) continue;
    if (!S_ISREG(leftover.st_mode) || leftover.st_nlink != 1 ||
        (leftover.st_gid != mine && leftover.st_gid != folderStatus.st_gid)) {
      continue;
    }
    // Another user's in a sticky folder cannot be removed, and is no
    // reason to stop: it only takes room.
    (void)system::RemoveIn(folder, name);
  }
}

void WriteNewRanking(engine::Engine& engine, const engine::RegisterCounts& counts, const DataFilePlace& place,
                     int dataDirectory, const system::StopCheck& stop, const engine::Alongside& meanwhile) {
  NewRankingFile file(place, dataDirectory);
  engine.WriteRanking(counts, file, stop, meanwhile);
  engine.LetThreadsGo();
  file.ReplaceRanking();
}

}  // namespace mvz::records
