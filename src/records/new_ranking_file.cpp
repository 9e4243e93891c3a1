#include "records/new_ranking_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "records/ranking_place.hpp"
#include "system/system_calls.hpp"

namespace mvz::records {
namespace {

constexpr int NameAttempts = 64;

// "MVZ.SAI." and 16 random hexadecimal digits.
// Without random bytes, the process, the clock and the attempt make it new.
std::string FreshName(int attempt) {
  std::uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    random = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
             (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
             (static_cast<std::uint64_t>(attempt + 1) * 0x9E3779B97F4A7C15u);
  }
  std::array<char, 17> digits{};
  std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(random));
  return std::string(RankingFileName) + "." + digits.data();
}

// Makes something under fresh names with `make` (false and errno when it
// could not) until a name is free, and returns that name; any failure other
// than a name already taken ends the run.
template <typename Make>
std::string UnderAFreshName(int directory, Make make) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string name = FreshName(attempt);
    if (make(name)) return name;
    if (errno != EEXIST) {
      const int error = errno;
      throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), directory, RankingFileName, error);
    }
  }
  throw FileError(ErrorCode::DiskWrite, directory, RankingFileName, EEXIST);
}

// The rename is on the disk only once the directory is.
void SyncDirectory(int directory) {
  system::FileHandle self = OpenDataFile(directory, ".", O_RDONLY | O_DIRECTORY);
  if (!system::SyncToDisk(self.Get())) throw FileError(ErrorCode::DiskWrite, directory, RankingFileName, errno);
}

}  // namespace

NewRankingFile::NewRankingFile(const DataFilePlace& place, int dataDirectory, off_t writeBackStep)
    : place_(place), directory_(place.folder.Get()), writeBackStep_(writeBackStep), old_(place.found) {
  CheckRankingStillThere(place_, dataDirectory);
#ifdef O_TMPFILE
  const int fd = system::RetryOnInterrupt(
      [&] { return openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (fd >= 0) {
    file_ = system::FileHandle(fd);
    return;
  }
  // Only a file system without unnamed files sends us to a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), directory_, RankingFileName, error);
  }
#endif
  CreateNamed();
}

NewRankingFile::~NewRankingFile() {
  file_.Close();
  if (!replaced_ && !name_.empty()) unlinkat(directory_, name_.c_str(), 0);
}

void NewRankingFile::CreateNamed() {
  name_ = UnderAFreshName(directory_, [this](const std::string& name) {
    const int fd = system::RetryOnInterrupt([&] {
      return openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd < 0) return false;
    file_ = system::FileHandle(fd);
    return true;
  });
}

void NewRankingFile::Append(std::string_view bytes) {
  if (!system::WriteAll(file_.Get(), bytes, written_)) {
    throw FileError(ErrorCode::DiskWrite, directory_, RankingFileName, errno);
  }
  written_ += static_cast<off_t>(bytes.size());
#ifdef __linux__
  if (written_ - sentToDisk_ >= writeBackStep_) {
    sync_file_range(file_.Get(), sentToDisk_, written_ - sentToDisk_, SYNC_FILE_RANGE_WRITE);
    sentToDisk_ = written_;
  }
#endif
}

// A name for the unnamed file, under which it is then renamed into place.
void NewRankingFile::LinkUnderNewName() {
  const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
  name_ = UnderAFreshName(directory_, [&](const std::string& name) {
    // The first form needs a privilege; the second needs /proc.
    return linkat(file_.Get(), "", directory_, name.c_str(), AT_EMPTY_PATH) == 0 ||
           (errno != EEXIST && linkat(AT_FDCWD, self.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
  });
}

void NewRankingFile::ReplaceRanking() {
  // Ownership is a courtesy: only root may give a file away, and others may
  // pass on only a group they belong to. If neither works, it stays ours.
  if (fchown(file_.Get(), old_.st_uid, old_.st_gid) != 0) {
    const int groupOnly = fchown(file_.Get(), static_cast<uid_t>(-1), old_.st_gid);
    (void)groupOnly;
  }
  // Whoever could read or write the ranking still can; no set-id or sticky
  // bit travels with it.
  if (fchmod(file_.Get(), old_.st_mode & 0777) != 0) {
    throw FileError(ErrorCode::DiskWrite, directory_, RankingFileName, errno);
  }
  if (!system::SyncToDisk(file_.Get())) throw FileError(ErrorCode::DiskWrite, directory_, RankingFileName, errno);
  if (name_.empty()) LinkUnderNewName();
  file_.Close();
  if (renameat(directory_, name_.c_str(), directory_, place_.name.c_str()) != 0) {
    const int error = errno;
    throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), directory_, RankingFileName, error);
  }
  replaced_ = true;
  SyncDirectory(directory_);
}

}  // namespace mvz::records
