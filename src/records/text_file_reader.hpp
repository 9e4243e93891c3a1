// Reads numbers from a data file as the program has always read them: blanks
// and line ends before a number are skipped, a character 26 ends the data
// like the end of the file, and a malformed number is run-time error 106.
// Streams through a fixed buffer, so files of any size cost the same memory,
// and takes numbers straight from that buffer, so a line costs no allocation.
// The common case of each step is inline: a million-line file is read in a
// few tens of milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "records/line_feed.hpp"

namespace mvz::records {

class TextFileReader {
 public:
  // Bytes read from the file at a time.
  static constexpr std::size_t BufferSize = 1 << 17;

  // `fd` is read from its current offset; `name` appears in diagnostics.
  TextFileReader(int fd, std::string_view name) : fd_(fd), name_(name) {}
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // The next number. Blanks and line ends before it are skipped; the number
  // ends at the next blank or line end. At the end of the data it is 0.
  std::int16_t ReadInteger() {
    while (next_ < end_ && *next_ == ' ') ++next_;
    if (next_ < end_ && !IsSeparator(*next_)) {
      if (auto number = TakeShortDecimal()) return *number;
    }
    return ReadAnyInteger();
  }
  // The first number of a line, with the rest of the line skipped: what
  // ReadInteger and then SkipLine give, in one pass for the usual line (its
  // number at its very start, the whole line in the buffer).
  std::int16_t ReadLineNumber() {
    const char* const lineEnd = next_ < end_ ? FindLineEnd(next_) : nullptr;
    if (lineEnd != nullptr && *next_ != ' ') {
      if (auto number = TakeShortDecimal()) {
        next_ = lineEnd + 1;
        ++line_;
        return *number;
      }
    }
    const std::int16_t number = ReadInteger();
    SkipLine();
    return number;
  }
  // The score of a ranking line in the usual form (" 12 95", blanks, a short
  // position, one blank, a short score, the whole line in the buffer), with
  // the line skipped; nothing, and nothing taken, for any other line.
  std::optional<std::int16_t> TakeRankingScore() {
    const char* const lineEnd = next_ < end_ ? FindLineEnd(next_) : nullptr;
    if (lineEnd == nullptr) return std::nullopt;
    const char* const start = next_;
    while (next_ < lineEnd && *next_ == ' ') ++next_;
    std::optional<std::int16_t> score;
    if (next_ < lineEnd && *next_ != '-' && TakeShortDecimal() && *next_ == ' ' && next_ + 1 < lineEnd) {
      ++next_;
      score = TakeShortDecimal();
    }
    if (!score) {
      next_ = start;
      return std::nullopt;
    }
    next_ = lineEnd + 1;
    ++line_;
    return score;
  }
  // Takes one character, if any is left (the separator after a position).
  void SkipCharacter();
  // Skips the rest of the line and its line end.
  void SkipLine() {
    // Most lines end within a few bytes of their last number read.
    for (int i = 0; i < 4 && next_ < end_; ++i) {
      if (*next_++ == '\n') {
        ++line_;
        return;
      }
    }
    if (const void* lineEnd = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_))) {
      next_ = static_cast<const char*>(lineEnd) + 1;
      ++line_;
      return;
    }
    SkipLineAcrossLoads();
  }
  // True at the end of the data: the end of the file or a character 26.
  bool AtEnd() { return !HasData(); }
  // Skips blanks and line ends, then tells whether the data has ended.
  bool SeekEnd() {
    while (next_ < end_ && IsSeparator(*next_)) {
      if (*next_ == '\n') ++line_;
      ++next_;
    }
    return next_ == end_ && !SkipSeparators();
  }
  // Line the reader stands on, counted from 1.
  [[nodiscard]] std::uint64_t LineNumber() const { return line_; }

 private:
  static constexpr bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // The first line end at or after `from` in the buffer; null if the line
  // goes on past the buffer.
  const char* FindLineEnd(const char* from) const { return FindLineFeed(from, end_); }

  // The words our files are made of, a "-" and a few decimal digits with a
  // separator after them in the buffer, read in one pass. The full number
  // rule gives the same value for them; every other word goes to it.
  std::optional<std::int16_t> TakeShortDecimal() {
    constexpr std::ptrdiff_t MostDigits = 9;  // below 2 to the power 31 whatever they are
    const bool negative = *next_ == '-';
    const char* const digits = next_ + (negative ? 1 : 0);
    const char* const limit = end_ - digits > MostDigits ? digits + MostDigits + 1 : end_;
    std::uint32_t magnitude = 0;
    const char* at = digits;
    for (; at < limit && static_cast<unsigned char>(*at - '0') < 10; ++at) {
      magnitude = magnitude * 10 + static_cast<std::uint32_t>(*at - '0');
    }
    if (at == digits || at - digits > MostDigits || at == end_ || !IsSeparator(*at)) return std::nullopt;
    next_ = at;
    const std::uint32_t bits = negative ? ~magnitude + 1 : magnitude;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
  }

  // True when at least one unread byte is in the buffer, reading more if
  // need be.
  bool HasData() { return next_ < end_ || Refill(); }
  bool Refill();
  // Skips blanks and line ends; false if the data ends first.
  bool SkipSeparators();
  std::int16_t ReadAnyInteger();
  void SkipLineAcrossLoads();
  // The word that starts at the current byte, which is not a separator.
  std::string_view TakeWord();
  [[noreturn]] void Malformed(std::string_view word, std::uint64_t line) const;

  int fd_;
  std::string_view name_;
  std::array<char, BufferSize> buffer_;
  const char* next_ = buffer_.data();  // the unread bytes of the buffer: next_ to end_
  const char* end_ = buffer_.data();
  bool dataEnded_ = false;  // the file's end or a character 26 has been read
  std::uint64_t line_ = 1;
  std::string word_;        // a word that runs across two buffer loads
  bool wordTooLong_ = false;
};

}  // namespace mvz::records
