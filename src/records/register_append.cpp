#include "records/register_append.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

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

// What the end of the data needs before a new line can follow it, with a
// character 26 among the last 128 bytes blanked out first.
std::string_view LineEndNeeded(const system::NamedFile& file) {
  const off_t length = system::StatusOf(file).st_size;
  if (length == 0) return {};
  const off_t tailStart = std::max<off_t>(0, length - MarkSearchLength);
  std::array<char, MarkSearchLength> tail{};
  const auto tailLength = static_cast<std::size_t>(length - tailStart);
  ReadAt(file, tail.data(), tailLength, tailStart);
  const auto* mark = std::find(tail.data(), tail.data() + tailLength, system::EndOfTextMark);
  if (mark != tail.data() + tailLength) {
    // Everyone who appends sees the mark until it is blanked, and blanks the
    // same bytes with the same ones, so two candidates at once do no harm.
    std::string blanks(static_cast<std::size_t>(tail.data() + tailLength - mark), ' ');
    blanks.back() = '\n';
    if (!system::WriteAll(file.fd, blanks, tailStart + (mark - tail.data()))) WriteFailed(file, errno);
    return {};
  }
  const char last = tail[tailLength - 1];
  if (last == '\n') return {};
  if (last == '\r') return "\n";
  return "\r\n";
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
  // Blocks past the end that the line will fill; a file system that cannot
  // reserve them beforehand is simply written.
  if (fallocate(file.fd, FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(length)) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS && errno != EINTR) {
    WriteFailed(file, errno);
  }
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

void AppendRegisterLine(const system::NamedFile& file, std::string_view line) {
  const int fd = file.fd;
  // Blanks are written where they belong, the line at the end, whatever the
  // end is by the time it is written.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) WriteFailed(file, errno);
  std::string bytes(LineEndNeeded(file));
  bytes += line;
  MakeRoom(file, bytes.size());
  if (fcntl(fd, F_SETFL, flags | O_APPEND) != 0) WriteFailed(file, errno);
  // One write: split in two, another candidate's line could land between.
  const ssize_t written = system::RetryOnInterrupt([&] { return write(fd, bytes.data(), bytes.size()); });
  if (written == static_cast<ssize_t>(bytes.size()) && system::SyncToDisk(fd)) return;
  const int error = written < 0 ? errno : written < static_cast<ssize_t>(bytes.size()) ? ENOSPC : errno;
  // If even taking it back fails there is nothing better left to do than to
  // report the write error.
  TakeBack(fd, std::max<ssize_t>(written, 0));
  WriteFailed(file, error);
}

}  // namespace mvz::records
