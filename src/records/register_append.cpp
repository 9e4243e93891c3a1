#include "records/register_append.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "mvz/run_error.hpp"
#include "system/end_of_text.hpp"
#include "system/file_error.hpp"
#include "system/system_calls.hpp"

namespace mvz::records {
namespace {

constexpr off_t MarkSearchLength = 128;

[[noreturn]] void WriteFailed(const system::NamedFile& file, int error) { throw file.Error(ErrorCode::DiskWrite, error); }

// Reads exactly `length` bytes at `offset` into `into`.
void ReadAt(const system::NamedFile& file, char* into, std::size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t count = system::RetryOnInterrupt([&] { return pread(file.fd, into, length, offset); });
    if (count <= 0) throw file.Error(ErrorCode::DiskRead, count < 0 ? errno : EIO);
    into += count;
    length -= static_cast<std::size_t>(count);
    offset += count;
  }
}

// The end of the data as it looks now: its length and its last bytes (at most
// MarkSearchLength of them).
struct DataEnd {
  off_t length = 0;
  off_t tailStart = 0;
  std::array<char, MarkSearchLength> tail{};
  std::size_t tailLength = 0;
};

DataEnd LookAtTheEnd(const system::NamedFile& file) {
  DataEnd end;
  end.length = system::StatusOf(file).st_size;
  end.tailStart = std::max<off_t>(0, end.length - MarkSearchLength);
  end.tailLength = static_cast<std::size_t>(end.length - end.tailStart);
  ReadAt(file, end.tail.data(), end.tailLength, end.tailStart);
  return end;
}

// Another candidate's line may be in the middle of its one write: the file
// grows a page at a time, so a reader can see the first part of a line
// without its end. Such an end is looked at again; only one that stays the
// same for EndSettles gets a line end of ours (else a blank line would follow
// the other candidate's). A writer that never ends its line is given up on
// after LongestEndWatch.
constexpr std::chrono::milliseconds EndLookPause{2};
constexpr std::chrono::milliseconds EndSettles{20};
constexpr std::chrono::milliseconds LongestEndWatch{200};

// What the end of the data needs before a new line can follow it, with a
// character 26 among the last 128 bytes blanked out first.
std::string_view LineEndNeeded(const system::NamedFile& file, const system::Pause& pause) {
  const auto started = std::chrono::steady_clock::now();
  auto unchangedSince = started;
  off_t lengthSeen = -1;
  for (;;) {
    const DataEnd end = LookAtTheEnd(file);
    if (end.length == 0) return {};
    const char* const tail = end.tail.data();
    const auto* mark = std::find(tail, tail + end.tailLength, system::EndOfTextMark);
    if (mark != tail + end.tailLength) {
      // Everyone who appends sees the mark until it is blanked, and blanks the
      // same bytes with the same ones, so two candidates at once do no harm.
      std::string blanks(static_cast<std::size_t>(tail + end.tailLength - mark), ' ');
      blanks.back() = '\n';
      if (!system::WriteAll(file.fd, blanks, end.tailStart + (mark - tail))) WriteFailed(file, errno);
      return {};
    }
    const char last = tail[end.tailLength - 1];
    if (last == '\n') return {};
    const auto now = std::chrono::steady_clock::now();
    if (end.length != lengthSeen) {
      lengthSeen = end.length;
      unchangedSince = now;
    } else if (now - unchangedSince >= EndSettles || now - started >= LongestEndWatch) {
      return last == '\r' ? "\n" : "\r\n";
    }
    system::PauseFor(pause, static_cast<int>(EndLookPause.count()));
  }
}

// Asks for the room `length` more bytes take at the end, so that the write
// does not stop short: the file-size limit, then the blocks themselves.
void MakeRoom(const system::NamedFile& file, std::size_t length) {
  const off_t end = system::StatusOf(file).st_size;
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(end) + length > limit.rlim_cur) {
    WriteFailed(file, EFBIG);
  }
  // Blocks past the end that the line will fill.
  if (!system::SetBlocksAside(file.fd, end, static_cast<off_t>(length))) WriteFailed(file, errno);
}

// Takes back the `written` bytes that end at the descriptor's offset, if
// they are still the end of the file: nothing anyone else appended is cut.
void TakeBack(int fd, off_t written) {
  const off_t ours = lseek(fd, 0, SEEK_CUR);
  struct stat now {};
  if (written <= 0 || ours < written || fstat(fd, &now) != 0 || now.st_size != ours) return;
  if (ftruncate(fd, ours - written) == 0) (void)system::SyncToDisk(fd);
}

}  // namespace

PendingAppend StartRegisterAppend(system::FileHandle register_, int folder, std::string_view line,
                                  const system::Pause& pause) {
  const system::NamedFile file{register_.Get(), folder, RegisterFileName};
  const int fd = file.fd;
  // Blanks are written where they belong, the line at the end, whatever the
  // end is by the time it is written.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) WriteFailed(file, errno);
  std::string bytes(LineEndNeeded(file, pause));
  bytes += line;
  MakeRoom(file, bytes.size());
  if (fcntl(fd, F_SETFL, flags | O_APPEND) != 0) WriteFailed(file, errno);
  // One write: split in two, another candidate's line could land between.
  const ssize_t written = system::RetryOnInterrupt([&] { return write(fd, bytes.data(), bytes.size()); });
  if (written == static_cast<ssize_t>(bytes.size())) return {std::move(register_), folder, written};
  const int error = written < 0 ? errno : ENOSPC;
  // If even taking it back fails there is nothing better left to do than to
  // report the write error.
  TakeBack(fd, std::max<ssize_t>(written, 0));
  WriteFailed(file, error);
}

PendingAppend::PendingAppend(system::FileHandle file, int folder, off_t written)
    : register_(std::move(file)), folder_(folder), written_(written) {}

PendingAppend::PendingAppend(PendingAppend&& other) noexcept
    : register_(std::move(other.register_)),
      folder_(other.folder_),
      written_(other.written_),
      pending_(std::exchange(other.pending_, false)) {}

PendingAppend::~PendingAppend() {
  if (pending_) (void)Settle();
}

int PendingAppend::Settle() {
  pending_ = false;
  const int error = system::SyncToDisk(register_.Get()) ? 0 : errno;
  if (error != 0) TakeBack(register_.Get(), written_);
  register_.Close();
  return error;
}

void PendingAppend::Finish() {
  if (!pending_) return;
  if (const int error = Settle(); error != 0) WriteFailed({-1, folder_, RegisterFileName}, error);
}

}  // namespace mvz::records
