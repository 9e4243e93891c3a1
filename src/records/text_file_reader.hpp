// Reads numbers from a data file as the program has always read them: blanks
// and line ends before a number are skipped, a character 26 ends the data
// like the end of the file, and a malformed number is run-time error 106.
// Streams through a fixed buffer, so files of any size cost the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mvz::records {

class TextFileReader {
 public:
  // `fd` is read from its current offset; `name` appears in diagnostics.
  TextFileReader(int fd, std::string_view name) : fd_(fd), name_(name) {}

  // The next number. Blanks and line ends before it are skipped; the number
  // ends at the next blank or line end. At the end of the data it is 0.
  std::int16_t ReadInteger();
  // Takes one character, if any is left (the separator after a position).
  void SkipCharacter();
  // Skips the rest of the line and its line end.
  void SkipLine();
  // True at the end of the data: the end of the file or a character 26.
  bool AtEnd();
  // Skips blanks and line ends, then tells whether the data has ended.
  bool SeekEnd();
  // Line the reader stands on, counted from 1.
  [[nodiscard]] std::uint64_t LineNumber() const { return line_; }

 private:
  // The next byte, or -1 at the end of the data. Does not consume it.
  int Peek();
  void Advance();
  bool Refill();

  int fd_;
  std::string_view name_;
  std::array<char, 1 << 16> buffer_{};
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  std::uint64_t line_ = 1;
  std::string word_;  // the number being read; keeps its capacity
};

}  // namespace mvz::records
