// The new ranking replaces the old one whole: it is written to a temporary
// file beside it, flushed to the disk and renamed over it, so a failure or a
// power cut at any moment leaves either the old ranking or the new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "records/durable_write.hpp"
#include "records/ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {
namespace {

// Only one rebuild runs at a time (it holds the register lock), so a fixed
// name is enough. A leftover from a killed run is simply overwritten.
constexpr std::string_view TemporaryName = "MVZ.SAI.new";
constexpr std::size_t ChunkSize = 1 << 18;
constexpr off_t WriteBackStep = 1 << 21;
constexpr std::size_t LongestLine = 32;  // two 64-bit numbers, a space, a line end

// The temporary ranking, removed again unless it has been renamed into place.
class TemporaryRanking {
 public:
  explicit TemporaryRanking(int directory)
      : directory_(directory),
        file_(OpenDataFile(directory, TemporaryName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                          ErrorCode::DiskWrite)) {}
  TemporaryRanking(const TemporaryRanking&) = delete;
  TemporaryRanking& operator=(const TemporaryRanking&) = delete;
  ~TemporaryRanking() {
    file_.Close();
    if (!renamed_) unlinkat(directory_, std::string(TemporaryName).c_str(), 0);
  }

  [[nodiscard]] int Fd() const { return file_.Get(); }

  // Writes the next bytes, or ends the run with a write error.
  void Write(std::string_view bytes) {
    if (!terminal::WriteAll(file_.Get(), bytes, written_)) {
      throw FileError(ErrorCode::DiskWrite, directory_, RankingFileName, errno);
    }
    written_ += static_cast<off_t>(bytes.size());
    StartWriteBack();
  }

  void RenameOver(std::string_view name) {
    if (!SyncToDisk(file_.Get())) throw FileError(ErrorCode::DiskWrite, directory_, RankingFileName, errno);
    file_.Close();
    if (renameat(directory_, std::string(TemporaryName).c_str(), directory_,
                 std::string(name).c_str()) != 0) {
      const int error = errno;
      throw FileError(OpenErrorCode(error, ErrorCode::DiskWrite), directory_, RankingFileName, error);
    }
    renamed_ = true;
  }

 private:
  // A big ranking goes to the disk while the rest is still being written,
  // so the final flush has little left to wait for.
  void StartWriteBack() {
#ifdef __linux__
    if (written_ - sentToDisk_ < WriteBackStep) return;
    sync_file_range(file_.Get(), sentToDisk_, written_ - sentToDisk_, SYNC_FILE_RANGE_WRITE);
    sentToDisk_ = written_;
#endif
  }

  int directory_;
  FileHandle file_;
  off_t written_ = 0;
  off_t sentToDisk_ = 0;  // bytes whose write-back has been started
  bool renamed_ = false;
};

// The position as decimal text, counted up in place: the next line's
// position costs a digit or two, not a conversion.
class PositionText {
 public:
  PositionText() { digits_.back() = '0'; }
  void Next() {
    std::size_t at = digits_.size();
    while (at > first_ && digits_[at - 1] == '9') digits_[--at] = '0';
    if (at == first_) {
      digits_[--first_] = '1';
    } else {
      ++digits_[at - 1];
    }
  }
  [[nodiscard]] std::string_view Text() const { return {digits_.data() + first_, digits_.size() - first_}; }

 private:
  std::array<char, 20> digits_{};  // enough for any 64-bit count
  std::size_t first_ = digits_.size() - 1;
};

// Ranking lines gathered into chunks, so that a million lines cost a few
// hundred writes and no allocation.
class LineChunk {
 public:
  [[nodiscard]] bool Full() const { return used_ >= ChunkSize; }
  [[nodiscard]] std::string_view Bytes() const { return {bytes_.data(), used_}; }
  void Clear() { used_ = 0; }

  // " 1 95": the position right-aligned in two characters, wider from 100 on.
  void AddLine(std::string_view position, std::int16_t score) {
    // Through a local pointer: stores of chars could otherwise alias used_.
    char* out = bytes_.data() + used_;
    if (position.size() < 2) *out++ = ' ';
    for (const char c : position) *out++ = c;
    *out++ = ' ';
    out = std::to_chars(out, bytes_.data() + bytes_.size(), score).ptr;
    *out++ = '\r';
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - bytes_.data());
  }

 private:
  std::array<char, ChunkSize + LongestLine> bytes_{};
  std::size_t used_ = 0;
};

// The new file takes the old one's owner where we may give it, and its
// permission bits, so that whoever could read or write the ranking still can.
void KeepAccessOf(const struct stat& old, int fd) {
  // Ownership is a courtesy: only root may give a file away, and others may
  // pass on only a group they belong to. If neither works, it stays ours.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    const int groupOnly = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)groupOnly;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    throw FileError(ErrorCode::DiskWrite, AT_FDCWD, RankingFileName, errno);
  }
}

// The rename is on the disk only once the directory is.
void SyncDirectory(int directory) {
  FileHandle self = OpenDataFile(directory, ".", O_RDONLY | O_DIRECTORY);
  if (!SyncToDisk(self.Get())) throw FileError(ErrorCode::DiskWrite, directory, RankingFileName, errno);
}

}  // namespace

void WriteRanking(int dataDirectory, const ScoreArray& scores, std::int64_t n) {
  // A followed link at MVZ.SAI stays; the file it points to is replaced.
  const RankingPlace place = FindRanking(dataDirectory);
  const int folder = place.folder.Get();
  const struct stat old = StatusOf(OpenDataFile(folder, place.name, O_RDONLY).Get());
  const auto count = std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(scores.size()));

  TemporaryRanking ranking(folder);
  auto lines = std::make_unique<LineChunk>();
  PositionText position;
  for (std::int64_t i = 0; i < count; ++i) {
    position.Next();
    lines->AddLine(position.Text(), scores[static_cast<std::size_t>(i)]);
    if (lines->Full()) {
      ranking.Write(lines->Bytes());
      lines->Clear();
    }
  }
  ranking.Write(lines->Bytes());
  KeepAccessOf(old, ranking.Fd());
  ranking.RenameOver(place.name);
  SyncDirectory(folder);
}

}  // namespace mvz::records
