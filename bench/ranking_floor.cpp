// The physical floor of a ranking rebuild: what the disk and the kernel must
// do whatever the program, each step the fastest way this machine allows,
// and nothing else. Reads MVZ.DAD and MVZ.SAI of the current directory with
// a thread per CPU, writes a new ranking of the same size as the program's
// (the old one's bytes and a line more) in 1 MiB writes with write-back
// started every 2 MiB, flushes it, renames it over MVZ.SAI, flushes the
// folder and lets go of the old ranking, whose blocks are freed then.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t Piece = 1 << 20;
constexpr off_t WriteBackStep = 2 << 20;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

off_t SizeOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) Fail("fstat");
  return status.st_size;
}

// Reads the file with `threads` threads, 1 MiB pieces each into an aligned
// buffer of its own, copying into `into` when given.
void ReadAll(int fd, off_t size, unsigned threads, char* into) {
  std::atomic<off_t> next{0};
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < threads; ++t) {
    readers.emplace_back([&] {
      char* buffer = static_cast<char*>(std::aligned_alloc(4096, Piece));
      for (off_t at = next.fetch_add(Piece); at < size; at = next.fetch_add(Piece)) {
        char* target = into != nullptr ? into + at : buffer;
        const auto length = static_cast<std::size_t>(std::min<off_t>(Piece, size - at));
        if (pread(fd, target, length, at) != static_cast<ssize_t>(length)) Fail("pread");
      }
      std::free(buffer);
    });
  }
  for (auto& reader : readers) reader.join();
}

}  // namespace

int main() {
  const unsigned threads = std::max(1U, std::min(16U, std::thread::hardware_concurrency()));
  const int registerFd = open("MVZ.DAD", O_RDONLY | O_CLOEXEC);
  int rankingFd = open("MVZ.SAI", O_RDONLY | O_CLOEXEC);
  if (registerFd < 0 || rankingFd < 0) Fail("open");
  const off_t registerSize = SizeOf(registerFd);
  const off_t rankingSize = SizeOf(rankingFd);
  const std::string extra = "99999999 -1\r\n";
  const auto newSize = static_cast<std::size_t>(rankingSize) + extra.size();
  char* ranking = static_cast<char*>(std::aligned_alloc(4096, (newSize + 4095) / 4096 * 4096));
  std::thread registerReader([&] { ReadAll(registerFd, registerSize, std::max(1U, threads / 2), nullptr); });
  ReadAll(rankingFd, rankingSize, std::max(1U, threads - threads / 2), ranking);
  registerReader.join();
  std::memcpy(ranking + rankingSize, extra.data(), extra.size());

  const int out = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (out < 0) Fail("open O_TMPFILE");
  off_t started = 0;
  for (std::size_t at = 0; at < newSize; at += Piece) {
    const std::size_t length = std::min(Piece, newSize - at);
    if (pwrite(out, ranking + at, length, static_cast<off_t>(at)) != static_cast<ssize_t>(length)) Fail("pwrite");
    const auto written = static_cast<off_t>(at + length);
    if (written - started >= WriteBackStep) {
      sync_file_range(out, started, written - started, SYNC_FILE_RANGE_WRITE);
      started = written;
    }
  }
  if (fchmod(out, 0644) != 0 || fsync(out) != 0) Fail("fsync");
  const std::string self = "/proc/self/fd/" + std::to_string(out);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, "MVZ.SAI.floor", AT_SYMLINK_FOLLOW) != 0) Fail("linkat");
  close(out);
  if (rename("MVZ.SAI.floor", "MVZ.SAI") != 0) Fail("rename");
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) Fail("fsync folder");
  close(folder);
  // The last descriptor of the old ranking: its blocks are freed here.
  close(rankingFd);
  close(registerFd);
  std::free(ranking);
  return 0;
}
