#include "records/text_file_reader.hpp"

#include <unistd.h>

#include <cerrno>

#include "mvz/run_error.hpp"
#include "terminal/number_syntax.hpp"

namespace mvz::records {
namespace {

constexpr int EndOfFileMark = 26;
constexpr std::size_t LongestWordKept = 4096;

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool TextFileReader::Refill() {
  if (ended_) return false;
  for (;;) {
    const ssize_t count = read(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      at_ = 0;
      size_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw RunError(ErrorCode::DiskRead);
    ended_ = true;
    return false;
  }
}

int TextFileReader::Peek() {
  if (at_ == size_ && !Refill()) return -1;
  const auto c = static_cast<unsigned char>(buffer_[at_]);
  if (c == EndOfFileMark) {
    ended_ = true;  // nothing after the mark is data
    at_ = size_;
    return -1;
  }
  return c;
}

void TextFileReader::Advance() {
  if (buffer_[at_] == '\n') ++line_;
  ++at_;
}

std::int16_t TextFileReader::ReadInteger() {
  int c = Peek();
  while (c >= 0 && IsSeparator(c)) {
    Advance();
    c = Peek();
  }
  if (c < 0) return 0;
  const std::uint64_t line = line_;
  word_.clear();
  bool tooLong = false;
  while (c >= 0 && !IsSeparator(c)) {
    // No number is this long; keeping only the start bounds the memory a
    // damaged file can cost.
    if (word_.size() < LongestWordKept) {
      word_ += static_cast<char>(c);
    } else {
      tooLong = true;
    }
    Advance();
    c = Peek();
  }
  if (!tooLong) {
    if (auto number = terminal::ParseNumberWord(word_)) return *number;
  }
  std::string shown = word_.size() > 40 ? word_.substr(0, 40) + "..." : word_;
  throw RunError(ErrorCode::InvalidNumericFormat,
                 std::string(name_) + " line " + std::to_string(line) + ": \"" + shown +
                     "\" is not a number");
}

void TextFileReader::SkipCharacter() {
  if (Peek() >= 0) Advance();
}

void TextFileReader::SkipLine() {
  for (int c = Peek(); c >= 0; c = Peek()) {
    Advance();
    if (c == '\n') return;
  }
}

bool TextFileReader::AtEnd() { return Peek() < 0; }

bool TextFileReader::SeekEnd() {
  int c = Peek();
  while (c >= 0 && IsSeparator(c)) {
    Advance();
    c = Peek();
  }
  return c < 0;
}

}  // namespace mvz::records
