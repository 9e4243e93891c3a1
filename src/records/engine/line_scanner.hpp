// The lines of one stretch of a data file, for passes that several threads
// share: each takes the lines that begin in its own byte range, so the ranges
// meet at line starts and every line is read exactly once. A line is handed
// over as its first words (blanks and line ends separate words); the rest of
// it is skipped unread. The file is read in windows of a fixed size, so a
// line or a word of any length costs no more memory than a short one, and a
// character 26 ends the data as the end of the file does.
//
// A hole of a sparse file (SEEK_DATA, SEEK_HOLE) reads as NUL bytes, which
// are no separators: it holds no line end and is all one word. So a hole
// costs one short window of NULs and is then jumped over, wherever what
// follows in it could change nothing (the rest of a line being skipped, a
// word already too long to be a number, the search for a line start): a
// file of many gigabytes that uses no disk is read in no time.
#pragma once

#include "inside.hpp"

#include <sys/types.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/line_feeds.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/number_syntax.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records::engine {

// One line: how many words it has, up to the number asked for (0 for a line
// of blanks only), and those words. A word that runs across windows is kept
// to its first LongestNumberWord + 1 characters, enough to tell that it is
// too long. The views last until the next line is read.
struct ScannedLine {
  int words = 0;
  std::uint64_t index = 0;  // lines before it in the range

  // The number word `i` stands for; nothing when it is malformed.
  [[nodiscard]] std::optional<std::int16_t> Number(std::size_t i) const {
    if (!IsNumber(i)) return std::nullopt;
    return ValueOf(i);
  }
  // Whether word `i` is a number word, and the value of one that is. The
  // readers of long files ask these rather than Number: an optional made
  // in memory a part at a time and read back whole stalls the processor at
  // every line.
  [[nodiscard]] bool IsNumber(std::size_t i) const { return number_[i] != Malformed; }
  [[nodiscard]] std::int16_t ValueOf(std::size_t i) const {
    if (number_[i] == Unread) [[unlikely]] return system::ParseNumberWord(Text(i)).value_or(0);
    return static_cast<std::int16_t>(number_[i]);
  }
  [[nodiscard]] std::string_view Text(std::size_t i) const { return {start_[i], length_[i]}; }

  void Take(std::size_t i, const system::NumberWord& word) {
    start_[i] = word.text.data();
    length_[i] = word.text.size();
    number_[i] = word.value ? *word.value : Malformed;
  }
  // Word `i`, known to be a number word; its value is read if asked for.
  void TakeChecked(std::size_t i, const char* start, std::size_t length) {
    start_[i] = start;
    length_[i] = length;
    number_[i] = Unread;
  }

 private:
  // Each part of a word kept in a word of the machine's own, and read back
  // as it was stored: a line passes from the scan to its reader in place.
  static constexpr std::int32_t Malformed = INT32_MIN;
  static constexpr std::int32_t Unread = INT32_MIN + 1;
  std::array<const char*, 2> start_{};
  std::array<std::size_t, 2> length_{};
  std::array<std::int32_t, 2> number_{};
};

// How the scan of a range ended.
struct RangeScan {
  std::uint64_t lines = 0;     // lines read (the last may lack its line end)
  std::uint64_t lineEnds = 0;  // line feeds among them
  bool markFound = false;      // a character 26 ended the data in this range
};

// The data file a pass reads: where its data ends at the latest (the file's
// size, or a character 26 found before), and whether it may have holes.
struct PassOver {
  system::NamedFile file;
  off_t dataEnd = 0;
  bool sparse = false;  // fewer blocks than bytes

  // `file` as it is now, up to `dataEnd` (its size when negative).
  static PassOver Of(const system::NamedFile& file, off_t dataEnd = -1);
};

class LineScanner {
 public:
  // `window` (of `capacity` bytes) is what the file is read into. `stop`,
  // if given, is asked every few milliseconds: only the thread that started
  // the pass may be given one.
  LineScanner(const PassOver& pass, char* window, std::size_t capacity, const system::StopCheck* stop = nullptr)
      : file_(pass.file), dataEnd_(pass.dataEnd), sparse_(pass.sparse), window_(window), capacity_(capacity),
        stop_(stop) {}

  // Hands `onLine` (bool(const ScannedLine&), false to stop) every line
  // that begins at an offset in [begin, end), with up to `Words` words each.
  template <int Words, typename OnLine>
  RangeScan Scan(off_t begin, off_t end, OnLine&& onLine) {
    return Scan<Words>(begin, end, std::forward<OnLine>(onLine), NoneAtOnce{});
  }
  // The same, with `takeMany`(next, startsEnd, dataEnd) asked first at
  // each line start `next`: it takes as many whole lines (line feed and
  // all) as it can of those that begin before `startsEnd`, reading nothing
  // at or past `dataEnd`, moves `next` past them and says how many it took.
  // The lines it leaves go to `onLine` one by one.
  template <int Words, typename OnLine, typename TakeMany>
  RangeScan Scan(off_t begin, off_t end, OnLine&& onLine, TakeMany&& takeMany) {
    static_assert(Words == 1 || Words == 2);
    RangeScan scan;
    rangeEnd_ = end;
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
      if constexpr (!std::is_same_v<std::remove_cvref_t<TakeMany>, NoneAtOnce>) {
        const off_t startsLeft = end - windowOffset_;
        const char* const startsEnd = startsLeft < windowEnd_ - window_ ? window_ + startsLeft : windowEnd_;
        if (const std::uint64_t taken = takeMany(next, startsEnd, windowEnd_); taken != 0) {
          scan.lines += taken;
          scan.lineEnds += taken;
          at = windowOffset_ + (next - window_);
          continue;
        }
      }
      line.index = scan.lines++;
      const char* const lineEnd = lineFeeds_.From(next);
      if (lineEnd != nullptr) {
        TakeWords<Words>(next, lineEnd, windowEnd_, line);
        ++scan.lineEnds;
        next = lineEnd + 1;
      } else if (TakeLineAcrossWindows(next, Words, line)) {
        ++scan.lineEnds;
        next = window_ + lineEndInWindow_ + 1;
      } else {
        next = windowEnd_;
      }
      at = windowOffset_ + (next - window_);
      if (!onLine(std::as_const(line))) return scan;
    }
    scan.markFound = markFound_ && next == windowEnd_ && ended_;
    return scan;
  }

  // Where the first character 26 of the data is, once a scan has met it.
  [[nodiscard]] off_t MarkOffset() const { return markOffset_; }

 private:
  struct NoneAtOnce {};

  // The words of the line [from, lineEnd), up to `Words`, into `line`:
  // word by word, each at an index known when compiled, so that a line the
  // scan hands over can live in registers. A line of two words is a ranking
  // line, whose first word (the position) is only checked, eight digits at
  // a time (CheckedDigits): checking is all its reader needs.
  template <int Words>
  [[gnu::always_inline]] static void TakeWords(const char* from, const char* lineEnd, const char* windowEnd,
                                               ScannedLine& line) {
    line.words = 0;
    if constexpr (Words == 2) {
      if (!TakePosition(from, lineEnd, windowEnd, line)) return;
      TakeWord<1>(from, lineEnd, line);
    } else {
      TakeWord<0>(from, lineEnd, line);
    }
  }
  [[gnu::always_inline]] static bool TakePosition(const char*& at, const char* lineEnd, const char* windowEnd,
                                                  ScannedLine& line) {
    while (at < lineEnd && system::IsSeparator(*at)) ++at;
    if (at == lineEnd) return false;
    if (windowEnd - at >= 8) [[likely]] {
      // One to seven digits and a separator: a number word, whatever the
      // digits. Anything else goes the whole way.
      const unsigned digits = CheckedDigits(at);
      if (digits > 0 && digits < 8 && system::IsSeparator(at[digits])) [[likely]] {
        line.TakeChecked(0, at, digits);
        line.words = 1;
        at += digits;
        return true;
      }
    }
    return TakeWord<0>(at, lineEnd, line);
  }
  // How many of the eight bytes at `p` are decimal digits before the first
  // that is not, eight at most: a byte is a digit when, less '0', both it
  // and it plus 6 are below 16. A carry out of a byte that is no digit
  // reaches only the bytes after it.
  static unsigned CheckedDigits(const char* p) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    const std::uint64_t less = bytes ^ 0x3030303030303030u;
    const std::uint64_t notDigits = (less | (less + 0x0606060606060606u)) & 0xF0F0F0F0F0F0F0F0u;
    return notDigits == 0 ? 8 : static_cast<unsigned>(std::countr_zero(notDigits)) / 8;
  }
  template <std::size_t I>
  [[gnu::always_inline]] static bool TakeWord(const char*& at, const char* lineEnd, ScannedLine& line) {
    while (at < lineEnd && system::IsSeparator(*at)) ++at;  // no line feed in here
    if (at == lineEnd) return false;
    const system::NumberWord word = system::TakeNumberWord(at, lineEnd);
    line.Take(I, word);
    line.words = static_cast<int>(I) + 1;
    at += word.text.size();
    return true;
  }

  void Load(off_t offset);
  void AskWhetherToStop();
  bool LoadHole(off_t offset, std::size_t wanted);
  [[nodiscard]] off_t NextWindowOffset(bool past) const;
  off_t FirstLineStart(off_t begin, off_t end);
  // The line that starts at `from` and that the window cuts, read on through
  // the windows after it, its words copied as they go by. True when it ends
  // with a line feed (then at lineEndInWindow_ of the window now loaded);
  // false when the data ends first.
  bool TakeLineAcrossWindows(const char* from, int wanted, ScannedLine& line);
  void Finish(ScannedLine& line, int words) const;

  system::NamedFile file_;
  off_t dataEnd_;
  off_t rangeEnd_ = 0;  // of the scan going on
  bool sparse_;
  char* window_;
  std::size_t capacity_;
  const system::StopCheck* stop_;
  LineFeedFinder lineFeeds_;
  std::int64_t nextStopCheck_ = 0;  // steady clock, in nanoseconds
  off_t holeEnd_ = -1;      // where the hole the window shows ends, if it shows one
  off_t windowOffset_ = 0;  // the file offset of window_[0]
  const char* windowEnd_ = nullptr;
  bool ended_ = false;      // no data after windowEnd_
  bool markFound_ = false;
  off_t markOffset_ = 0;
  std::ptrdiff_t lineEndInWindow_ = 0;
  std::array<std::string, 2> kept_;  // words copied across windows
};

}  // namespace mvz::records::engine
