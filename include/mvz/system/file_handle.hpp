// An owned POSIX file descriptor: closed once, by its destructor or by Close().
#pragma once

#include <utility>

namespace mvz::system {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller, who closes it.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  // Our files are only read or already synced when closed, so close() has
  // nothing to report; it is not retried on EINTR (Linux frees the descriptor).
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace mvz::system
