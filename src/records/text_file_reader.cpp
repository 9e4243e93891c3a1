/*
 * Handles the slow paths of the reader: loading the buffer, and words or lines that run past its
 * end. The inline methods work between next_ and end_ and come here when those bytes run out or a
 * word is not a short decimal. Each load overwrites the one before, so a word cut by the buffer's
 * end is first copied to word_.
 */
#include "records/text_file_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "records/number_word.hpp"
#include "system/number_syntax.hpp"
#include "system/system_calls.hpp"

namespace mvz::records {
namespace {

// No number is longer; keeping only this much of a longer word bounds the
// memory a damaged file can cost.
constexpr std::size_t LongestWordKept = 4096;

}  // namespace

bool TextFileReader::Refill() {
  // Unread bytes are dropped here, so callers come only once the buffer is used up or its rest is
  // no longer wanted.
  next_ = end_ = buffer_.data();
  if (dataEnded_) return false;
  const ssize_t count = system::RetryOnInterrupt([this] { return read(fd_, buffer_.data(), buffer_.size()); });
  if (count < 0) throw FileError(ErrorCode::DiskRead, AT_FDCWD, name_, errno);
  if (count == 0) {
    dataEnded_ = true;
    return false;
  }
  end_ = buffer_.data() + count;
  // Nothing after a character 26 is data.
  if (const void* mark = std::memchr(buffer_.data(), EndOfDataMark, static_cast<std::size_t>(count))) {
    end_ = static_cast<const char*>(mark);
    dataEnded_ = true;
  }
  // False if the mark is the first byte of this load.
  return next_ < end_;
}

bool TextFileReader::SkipSeparators() {
  while (HasData()) {
    const char c = *next_;
    if (!IsSeparator(c)) return true;
    if (c == '\n') ++line_;
    ++next_;
  }
  return false;
}

std::string_view TextFileReader::TakeWord() {
  const char* const start = next_;
  while (next_ < end_ && !IsSeparator(*next_)) ++next_;
  if (next_ < end_ || dataEnded_) return {start, static_cast<std::size_t>(next_ - start)};
  // The word goes on in the next buffer load.
  word_.assign(start, next_);
  while (Refill()) {
    const char* const from = next_;
    while (next_ < end_ && !IsSeparator(*next_)) ++next_;
    const auto length = static_cast<std::size_t>(next_ - from);
    // The first piece may already exceed the limit, so the inner min keeps the subtraction from
    // wrapping. With 4000 characters held and 200 more to come, 96 are taken and wordTooLong_ is
    // set.
    const std::size_t taken = std::min(LongestWordKept - std::min(word_.size(), LongestWordKept), length);
    word_.append(from, taken);
    if (taken < length) wordTooLong_ = true;
    if (next_ < end_) break;
  }
  return word_;
}

std::int16_t TextFileReader::ReadAnyInteger() {
  if (!SkipSeparators()) return 0;
  if (auto number = TakeShortDecimal()) return *number;
  const std::uint64_t line = line_;
  wordTooLong_ = false;
  const std::string_view word = TakeWord();
  // A word cut at 4096 characters passes the size test; only the flag reveals it.
  if (word.size() > LongestWordKept || wordTooLong_) Malformed(word, line);
  if (auto number = system::ParseNumberWord(word)) return *number;
  Malformed(word, line);
}

void TextFileReader::Malformed(std::string_view word, std::uint64_t line) const {
  throw MalformedNumberError(name_, word, line);
}

void TextFileReader::SkipCharacter() {
  if (!HasData()) return;
  if (*next_ == '\n') ++line_;
  ++next_;
}

void TextFileReader::SkipLineAcrossLoads() {
  while (Refill()) {
    if (const void* lineEnd = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_))) {
      next_ = static_cast<const char*>(lineEnd) + 1;
      ++line_;
      return;
    }
  }
}

}  // namespace mvz::records
