#include "records/register_append.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <string>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "records/durable_write.hpp"
#include "terminal/system_calls.hpp"

namespace mvz::records {
namespace {

constexpr off_t MarkSearchLength = 128;

// Reads exactly `length` bytes at `offset` into `into`.
void ReadAt(int fd, char* into, std::size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t count = terminal::RetryOnInterrupt([&] { return pread(fd, into, length, offset); });
    if (count <= 0) throw FileError(ErrorCode::DiskRead, AT_FDCWD, RegisterFileName, count < 0 ? errno : EIO);
    into += count;
    length -= static_cast<std::size_t>(count);
    offset += count;
  }
}

void CutAt(int fd, off_t length) {
  if (terminal::RetryOnInterrupt([&] { return ftruncate(fd, length); }) != 0) {
    throw FileError(ErrorCode::DiskWrite, AT_FDCWD, RegisterFileName, errno);
  }
}

// The length of the data: up to the first character 26 among the last 128
// bytes, or the whole file. The file is cut there.
off_t DataLength(int fd) {
  const off_t length = StatusOf(fd).st_size;
  const off_t tailStart = std::max<off_t>(0, length - MarkSearchLength);
  std::array<char, MarkSearchLength> tail{};
  const auto tailLength = static_cast<std::size_t>(length - tailStart);
  ReadAt(fd, tail.data(), tailLength, tailStart);
  const auto* mark = std::find(tail.data(), tail.data() + tailLength, EndOfDataMark);
  if (mark == tail.data() + tailLength) return length;
  const off_t dataLength = tailStart + (mark - tail.data());
  CutAt(fd, dataLength);
  return dataLength;
}

// What the last line still needs before a new line can follow it.
std::string_view MissingLineEnd(int fd, off_t dataLength) {
  if (dataLength == 0) return {};
  char last = 0;
  ReadAt(fd, &last, 1, dataLength - 1);
  if (last == '\n') return {};
  if (last == '\r') return "\n";
  return "\r\n";
}

}  // namespace

void AppendRegisterLine(int fd, std::string_view line) {
  const off_t dataLength = DataLength(fd);
  std::string bytes(MissingLineEnd(fd, dataLength));
  bytes += line;
  if (terminal::WriteAll(fd, bytes, dataLength) && SyncToDisk(fd)) return;
  const int error = errno;
  // Take back whatever part of the line reached the file. If even that fails
  // there is nothing better left to do than to report the write error.
  if (ftruncate(fd, dataLength) == 0) (void)SyncToDisk(fd);
  throw FileError(ErrorCode::DiskWrite, AT_FDCWD, RegisterFileName, error);
}

}  // namespace mvz::records
