// The lines of one stretch of a data file, for passes that several threads
// share: each takes the lines that begin in its own byte range, so the ranges
// meet at line starts and every line is read exactly once. A line is handed
// over as its first words; the rest of it is skipped unread. The file is read
// in windows of a fixed size, so a line or a word of any length costs no
// more memory than a short one.
//
// A hole of a sparse file (SEEK_DATA, SEEK_HOLE) reads as NUL bytes, which
// are no separators: it holds no line end and is all one word. So a hole
// costs one short window of NULs and is then jumped over, wherever what
// follows in it could change nothing (the rest of a line being skipped, a
// word already too long to be a number, the search for a line start): a
// file of many gigabytes that uses no disk is read in no time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "records/line_feed.hpp"
#include "records/data_files.hpp"
#include "records/data_window.hpp"
#include "records/number_word.hpp"
#include "records/scan_options.hpp"

namespace mvz::records {

// One line: how many words it has, up to the number asked for (0 for a line
// of blanks only), and those words. A word that runs across windows is kept
// to its first LongestNumberWord + 1 characters, enough to tell that it is
// too long. The views last until the next line is read.
struct ScannedLine {
  int words = 0;
  std::array<std::string_view, 2> word;
  // The usual number words (a "-" and at most nine digits) are read as the
  // line is: then `read` is true and `value` holds the number.
  std::array<bool, 2> read{};
  std::array<std::int16_t, 2> value{};
  std::uint64_t index = 0;  // lines before it in the range

  // The number word `i` stands for, into `number`; false when it is
  // malformed.
  [[gnu::always_inline]] bool Number(std::size_t i, std::int16_t& number) const {
    if (read[i]) [[likely]] {
      number = value[i];
      return true;
    }
    return TakeDataFileNumber(word[i], number);
  }
};

// How the scan of a range ended.
struct RangeScan {
  std::uint64_t lines = 0;     // lines read (the last may lack its line end)
  std::uint64_t lineEnds = 0;  // line feeds among them
  bool markFound = false;      // a character 26 ended the data in this range
  bool stopped = false;        // the line handler asked to stop
};

class LineScanner {
 public:
  // `window` is the buffer the file is read into; `dataEnd` is where the
  // data ends at the latest (the file's size, or a character 26 found
  // before). `stop`, if given, is asked every few milliseconds: only the
  // thread that started the pass may be given one.
  LineScanner(int fd, off_t dataEnd, const AlignedBuffer& window, const StopCheck* stop = nullptr)
      : fd_(fd), dataEnd_(dataEnd), window_(window.Data()), capacity_(window.Size()), stop_(stop) {
    struct stat status {};
    // Fewer blocks than bytes: there may be holes to jump over.
    sparse_ = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<off_t>(status.st_blocks) * 512 < status.st_size;
  }

  // Hands `onLine` (bool(const ScannedLine&), false to stop) every line
  // that begins at an offset in [begin, end), with up to `Words` words each.
  template <int Words, typename OnLine>
  RangeScan Scan(off_t begin, off_t end, OnLine&& onLine) {
    static_assert(Words == 1 || Words == 2);
    RangeScan scan;
    off_t at = FirstLineStart(begin, end);
    if (at < 0) return scan;
    const char* next = window_ + (at - windowOffset_);
    ScannedLine line;
    while (at < end) {
      if (next == windowEnd_) {
        if (ended_) break;
        Load(at);
        next = window_;
        if (next == windowEnd_) break;
      }
      line.index = scan.lines;
      const char* lineEnd = TakeLineInWindow<Words>(next, line);
      bool hasLineEnd = lineEnd != nullptr;
      // A line that goes on past the window, or that the data's end cuts.
      if (lineEnd == nullptr) lineEnd = TakeLineAcrossWindows<Words>(next, line, hasLineEnd);
      ++scan.lines;
      if (hasLineEnd) {
        ++scan.lineEnds;
        next = lineEnd + 1;
      } else {
        next = windowEnd_;
      }
      at = windowOffset_ + (next - window_);
      if (!onLine(std::as_const(line))) {
        scan.stopped = true;
        return scan;
      }
    }
    scan.markFound = markFound_ && next == windowEnd_ && ended_;
    return scan;
  }

  // Where the first character 26 of the data is, once a scan has met it.
  [[nodiscard]] off_t MarkOffset() const { return markOffset_; }

 private:
  static constexpr bool IsSeparator(char c) {
    constexpr std::uint64_t Separators = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\r') | (1ULL << '\n');
    return static_cast<unsigned char>(c) <= ' ' && ((Separators >> static_cast<unsigned char>(c)) & 1) != 0;
  }


  // How often a long pass asks whether to stop.
  static constexpr std::chrono::milliseconds StopCheckInterval{2};
  // A hole is shown as this many NUL bytes at most: more than the longest
  // number word, so that a word in it is known to be too long.
  static constexpr std::size_t HoleWindow = 2 * (LongestNumberWord + 1);

  // Reads the window that starts at `offset`. The data ends early where the
  // file has shrunk and at a character 26.
  void Load(off_t offset) {
    AskWhetherToStop();
    windowOffset_ = offset;
    holeEnd_ = -1;
    const off_t left = std::max<off_t>(0, dataEnd_ - offset);
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(capacity_)));
    if (wanted > 0 && sparse_ && LoadHole(offset, wanted)) return;
    const std::size_t got = wanted == 0 ? 0 : ReadWindow(fd_, window_, wanted, offset);
    windowEnd_ = window_ + got;
    if (got < wanted || offset + static_cast<off_t>(got) >= dataEnd_) ended_ = true;
    if (const void* mark = std::memchr(window_, EndOfDataMark, got)) {
      windowEnd_ = static_cast<const char*>(mark);
      markFound_ = true;
      markOffset_ = offset + (windowEnd_ - window_);
      ended_ = true;
    }
  }

  void AskWhetherToStop() {
    if (stop_ == nullptr || !*stop_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextStopCheck_) return;
    nextStopCheck_ = now + StopCheckInterval;
    (*stop_)();
  }

  // When `offset` lies in a hole: a window of its first NUL bytes (at most
  // `wanted`, and HoleWindow), and where the hole ends. False where there is
  // data, which is then read.
  bool LoadHole(off_t offset, std::size_t wanted) {
    const off_t data = lseek(fd_, offset, SEEK_DATA);
    // No data after `offset` (ENXIO): the hole runs to the end.
    const off_t holeEnd = data >= 0 ? std::min(data, dataEnd_) : errno == ENXIO ? dataEnd_ : offset;
    if (holeEnd <= offset) return false;
    const auto shown = static_cast<std::size_t>(
        std::min<off_t>({static_cast<off_t>(wanted), static_cast<off_t>(HoleWindow), holeEnd - offset}));
    std::memset(window_, 0, shown);
    windowEnd_ = window_ + shown;
    holeEnd_ = holeEnd;
    if (offset + static_cast<off_t>(shown) >= dataEnd_) ended_ = true;
    return true;
  }

  // Where the window after this one starts: past the rest of the hole the
  // window lies in when `past` (the rest can change nothing), else right
  // after it.
  [[nodiscard]] off_t NextWindowOffset(bool past) const {
    const off_t after = windowOffset_ + (windowEnd_ - window_);
    return past && holeEnd_ > after ? holeEnd_ : after;
  }

  // The first line start in [begin, end) (a line starts after a line feed),
  // with the window loaded around it; -1 if there is none. The search stops
  // at `end`, so ranges inside one long line each cost only their own bytes.
  off_t FirstLineStart(off_t begin, off_t end) {
    if (begin == 0) {
      Load(0);
      return 0;
    }
    // Aligned windows where the buffer allows, for the kernel's sake.
    const off_t before = begin - 1;
    off_t from = before;
    if (capacity_ % WindowAlignment == 0) from -= before % static_cast<off_t>(WindowAlignment);
    Load(from);
    for (;;) {
      // Line feeds before `before` end lines of the range before; those at
      // end - 1 or later start lines of the ranges after.
      const off_t loaded = windowEnd_ - window_;
      const char* const search = window_ + std::clamp<off_t>(before - windowOffset_, 0, loaded);
      const char* const limit = window_ + std::clamp<off_t>(end - 1 - windowOffset_, 0, loaded);
      if (search < limit) {
        if (const void* lineFeed = std::memchr(search, '\n', static_cast<std::size_t>(limit - search))) {
          return windowOffset_ + (static_cast<const char*>(lineFeed) + 1 - window_);
        }
      }
      // A character 26 in here belongs to the line the range before reads.
      if (ended_ || limit < windowEnd_) return -1;
      // A hole holds no line feed.
      const off_t next = NextWindowOffset(true);
      if (next >= end - 1) return -1;
      Load(next);
    }
  }

  // The line that starts at `from` when it ends within the window: its words
  // into `line`, and its line feed. Null when the window ends first.
  template <int Words>
  const char* TakeLineInWindow(const char* from, ScannedLine& line) const {
    // A local copy: the stores into `line` could otherwise alias it.
    const char* const windowEnd = windowEnd_;
    const char* at = from;
    int words = 0;
    for (;;) {
      while (at < windowEnd && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
      if (at == windowEnd) return nullptr;
      if (*at == '\n') break;
      // The word, read as a number on the way where it is a usual one.
      const char* const start = at;
      const bool negative = *at == '-';
      at += negative ? 1 : 0;
      std::uint32_t magnitude = 0;
      bool onlyDigits = true;
      while (at < windowEnd) {
        const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*at) - '0');
        if (digit < 10) {
          magnitude = magnitude * 10 + digit;
        } else if (IsSeparator(*at)) {
          break;
        } else {
          onlyDigits = false;
        }
        ++at;
      }
      if (at == windowEnd) return nullptr;
      const auto index = static_cast<std::size_t>(words++);
      const auto length = static_cast<std::size_t>(at - start);
      const std::size_t digits = length - (negative ? 1 : 0);
      line.word[index] = {start, length};
      line.read[index] = onlyDigits && digits >= 1 && digits <= 9;
      const std::uint32_t bits = negative ? ~magnitude + 1 : magnitude;
      line.value[index] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
      if (words == Words) {
        // The rest of the line is skipped unread.
        at = FindLineFeed(at, windowEnd);
        if (at == nullptr) return nullptr;
        break;
      }
    }
    line.words = words;
    return at;
  }

  // The same for a line that the window cuts, read on through the windows
  // after it; its words are copied as they go by. Gives the line feed in the
  // window now loaded, or (hasLineEnd false) the data's end.
  template <int Words>
  const char* TakeLineAcrossWindows(const char* from, ScannedLine& line, bool& hasLineEnd) {
    int words = 0;
    bool inWord = false;
    const char* at = from;
    for (;;) {
      while (at < windowEnd_) {
        if (words == Words) {
          const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(windowEnd_ - at));
          if (lineFeed == nullptr) {
            at = windowEnd_;
            break;
          }
          at = static_cast<const char*>(lineFeed);
        }
        const char c = *at;
        if (c == '\n') {
          if (inWord) ++words;
          Finish(line, words);
          hasLineEnd = true;
          return at;
        }
        if (IsSeparator(c)) {
          if (inWord) {
            inWord = false;
            ++words;
          }
        } else {
          std::string& word = kept_[static_cast<std::size_t>(words)];
          if (!inWord) {
            inWord = true;
            word.clear();
          }
          if (word.size() <= LongestNumberWord) word += c;
        }
        ++at;
      }
      if (ended_) break;
      // The rest of a hole changes nothing once the rest of the line is
      // skipped, or the word it is in is too long to be a number already.
      const bool holeChangesNothing =
          words == Words || (inWord && kept_[static_cast<std::size_t>(words)].size() > LongestNumberWord);
      Load(NextWindowOffset(holeChangesNothing));
      at = window_;
    }
    if (inWord) ++words;
    Finish(line, words);
    hasLineEnd = false;
    return windowEnd_;
  }

  void Finish(ScannedLine& line, int words) const {
    line.words = words;
    line.read = {};
    for (std::size_t i = 0; i < static_cast<std::size_t>(words); ++i) line.word[i] = kept_[i];
  }

  int fd_;
  off_t dataEnd_;
  char* window_;
  std::size_t capacity_;
  const StopCheck* stop_;
  std::chrono::steady_clock::time_point nextStopCheck_{};
  bool sparse_ = false;
  off_t holeEnd_ = -1;      // where the hole the window shows ends, if it shows one
  off_t windowOffset_ = 0;  // the file offset of window_[0]
  const char* windowEnd_ = nullptr;
  bool ended_ = false;      // no data after windowEnd_
  bool markFound_ = false;
  off_t markOffset_ = 0;
  std::array<std::string, 2> kept_;  // words copied across windows
};

}  // namespace mvz::records
