#include "records/register_append.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "mvz/system/end_of_text.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "records/rebuild_lock.hpp"

namespace mvz::records {
namespace {

constexpr off_t MarkSearchLength = 128;

[[noreturn]] void WriteFailed(const system::NamedFile& file, int error) { throw file.Error(ErrorCode::DiskWrite, error); }

// A failure after which the candidate's line is in the register all the same.
RunError Recorded(RunError error) {
  error.SetResultRecorded();
  return error;
}

// Reads exactly `length` bytes at `offset` into `into`.
void ReadAt(const system::NamedFile& file, char* into, std::size_t length, off_t offset) {
  const ssize_t count = system::ReadUpTo(file.fd, into, length, offset);
  if (count != static_cast<ssize_t>(length)) throw file.Error(ErrorCode::DiskRead, count < 0 ? errno : EIO);
}

// The end of the data as it looks now: its length and its last bytes (at most
// MarkSearchLength of them).
struct DataEnd {
  off_t length = 0;
  off_t tailStart = 0;
  std::array<char, MarkSearchLength> tail{};
  std::size_t tailLength = 0;
};

// Another run may cut the register at a mark between the look at its length
// and the read of its last bytes: a file found shorter than it was is looked
// at again.
DataEnd LookAtTheEnd(const system::NamedFile& file) {
  for (;;) {
    DataEnd end;
    end.length = system::StatusOf(file).st_size;
    end.tailStart = std::max<off_t>(0, end.length - MarkSearchLength);
    end.tailLength = static_cast<std::size_t>(end.length - end.tailStart);
    const ssize_t count = system::ReadUpTo(file.fd, end.tail.data(), end.tailLength, end.tailStart);
    if (count < 0) throw file.Error(ErrorCode::DiskRead, errno);
    if (static_cast<std::size_t>(count) == end.tailLength) return end;
    // Shorter than it was a moment ago: another run has just cut it at a
    // DOS end mark. Looked at again as it is now.
  }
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

// What the end of the data needs before a new line can follow it (a line
// end, when its last line has none).
std::string_view LineEndOf(char last) {
  if (last == '\n') return {};
  return last == '\r' ? "\n" : "\r\n";
}

// Where the first character 26 among the last bytes stands, if there is one.
std::optional<off_t> MarkIn(const DataEnd& end) {
  const char* const tail = end.tail.data();
  const auto* mark = std::find(tail, tail + end.tailLength, system::EndOfTextMark);
  if (mark == tail + end.tailLength) return std::nullopt;
  return end.tailStart + (mark - tail);
}

// Without the lock, the mark and what follows it are overwritten where they
// stand (a cut could take another candidate's line appended meanwhile): with
// blanks and a line end, a blank line the readers pass over. Everyone who
// does this blanks the same bytes with the same ones. A mark that is the
// last byte takes the carriage return, and the line feed begins the line.
std::string_view BlankFrom(const system::NamedFile& file, const DataEnd& end, off_t mark) {
  const auto length = static_cast<std::size_t>(end.length - mark);
  std::string blanks(length, ' ');
  if (length >= 2) blanks.replace(length - 2, 2, "\r\n");
  if (length == 1) blanks = "\r";
  if (!system::WriteAll(file.fd, blanks, mark)) WriteFailed(file, errno);
  return length == 1 ? "\n" : "";
}

// What the end of the data needs before a new line can follow it. A
// character 26 among the last 128 bytes is where the data ended (a register
// made on DOS): the file is cut there, under the rebuild's lock, which every
// run that cuts takes, with the end read again once it is held. `lock` keeps
// that lock until the line is written.
std::string_view LineEndNeeded(const system::NamedFile& file, int folder, const BusyWait& busy, int patienceMs,
                               std::optional<RebuildLock>& lock) {
  const auto started = std::chrono::steady_clock::now();
  auto unchangedSince = started;
  off_t lengthSeen = -1;
  for (;;) {
    DataEnd end = LookAtTheEnd(file);
    if (end.length == 0) return {};
    if (const auto mark = MarkIn(end)) {
      if (!lock) lock.emplace(folder, system::StatusOf(file), busy, patienceMs);
      // Either way the end is read again: the wait may have been long, and
      // another run may have cut the register and appended meanwhile.
      end = LookAtTheEnd(file);
      if (!lock->Held()) {
        if (const auto markNow = MarkIn(end)) return BlankFrom(file, end, *markNow);
        continue;
      }
      if (const auto markNow = MarkIn(end)) {
        if (!system::CutTo(file.fd, *markNow)) WriteFailed(file, errno);
        if (*markNow == 0) return {};
        char last = 0;
        ReadAt(file, &last, 1, *markNow - 1);
        // Cut under the lock: nobody is in the middle of a line there.
        return LineEndOf(last);
      }
      // Another run cut it meanwhile: the end is looked at as any other.
      continue;
    }
    const char last = end.tail[end.tailLength - 1];
    if (last == '\n') return {};
    const auto now = std::chrono::steady_clock::now();
    if (end.length != lengthSeen) {
      lengthSeen = end.length;
      unchangedSince = now;
    } else if (now - unchangedSince >= EndSettles || now - started >= LongestEndWatch) {
      return LineEndOf(last);
    }
    system::PauseFor(busy, static_cast<int>(EndLookPause.count()));
  }
}

// Asks for the room `length` more bytes take at the end, so that the write
// does not stop short: the file-size limit, then the blocks themselves.
void MakeRoom(const system::NamedFile& file, std::size_t length) {
  const off_t end = system::StatusOf(file).st_size;
  if (const auto limit = system::FileSizeLimit(); limit && end + static_cast<off_t>(length) > *limit) {
    WriteFailed(file, EFBIG);
  }
  // Blocks past the end that the line will fill.
  if (!system::SetBlocksAside(file.fd, end, static_cast<off_t>(length))) WriteFailed(file, errno);
}

// Takes back the `written` bytes that end at the descriptor's offset, if
// they are still the end of the file: nothing anyone else appended is cut.
// False when they stay: another's line follows them, or the file's end
// could not be told or cut.
bool TakeBack(int fd, off_t written) {
  if (written <= 0) return true;
  const off_t ours = system::OffsetOf(fd);
  struct stat now {};
  if (ours < written || !system::StatusOfOpen(fd, now) || now.st_size != ours) return false;
  if (!system::CutTo(fd, ours - written)) return false;
  (void)system::SyncToDisk(fd);
  return true;
}

}  // namespace

PendingAppend StartRegisterAppend(system::FileHandle register_, int folder, std::string_view line,
                                  const BusyWait& busy, int patienceMs) {
  const system::NamedFile file{register_.Get(), folder, RegisterFileName};
  const int fd = file.fd;
  // Blanks are written where they belong, the line at the end, whatever the
  // end is by the time it is written.
  const int flags = system::StatusFlagsOf(fd);
  if (flags < 0 || !system::SetStatusFlags(fd, flags & ~O_APPEND)) WriteFailed(file, errno);
  // Held, when the end was cut, until the line follows the cut.
  std::optional<RebuildLock> lock;
  std::string bytes(LineEndNeeded(file, folder, busy, patienceMs, lock));
  bytes += line;
  MakeRoom(file, bytes.size());
  if (!system::SetStatusFlags(fd, flags | O_APPEND)) WriteFailed(file, errno);
  // One write: split in two, another candidate's line could land between.
  const ssize_t written = system::WriteOnce(fd, bytes);
  if (written == static_cast<ssize_t>(bytes.size())) return {std::move(register_), folder, written};
  const int error = written < 0 ? errno : ENOSPC;
  if (TakeBack(fd, std::max<ssize_t>(written, 0))) WriteFailed(file, error);
  // The first part of the line stays: the rest follows it, so that no part
  // of it is ever read as a line of its own, and the result stands recorded.
  // Should that fail too, there is nothing better left to do than to report
  // the write error.
  if (!system::WriteAll(fd, std::string_view(bytes).substr(static_cast<std::size_t>(written)))) {
    WriteFailed(file, error);
  }
  (void)system::SyncToDisk(fd);
  throw Recorded(file.Error(ErrorCode::DiskWrite, error));
}

PendingAppend::PendingAppend(system::FileHandle file, int folder, off_t written)
    : register_(std::move(file)), folder_(folder), written_(written) {}

PendingAppend::PendingAppend(PendingAppend&& other) noexcept
    : register_(std::move(other.register_)),
      folder_(other.folder_),
      written_(other.written_),
      pending_(std::exchange(other.pending_, false)),
      kept_(other.kept_) {}

PendingAppend::~PendingAppend() {
  if (pending_) (void)Settle();
}

int PendingAppend::Settle() {
  pending_ = false;
  const int error = system::SyncToDisk(register_.Get()) ? 0 : errno;
  // A line that cannot be taken back stays in the file, whole: recorded.
  kept_ = error == 0 || !TakeBack(register_.Get(), written_);
  register_.Close();
  return error;
}

bool PendingAppend::KeptOnTheDisk() {
  if (pending_) (void)Settle();
  return kept_;
}

void PendingAppend::Finish() {
  if (!pending_) return;
  if (const int error = Settle(); error != 0) WriteFailed({-1, folder_, RegisterFileName}, error);
}

}  // namespace mvz::records
