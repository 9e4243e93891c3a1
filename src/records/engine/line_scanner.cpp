#include "engine/line_scanner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/tuning.hpp"
#include "engine/windows.hpp"
#include "mvz/system/end_of_text.hpp"
#include "mvz/system/system_calls.hpp"

namespace mvz::records::engine {
namespace {

// A hole is shown as this many NUL bytes at most: more than the longest
// number word, so that a word in it is known to be too long.
constexpr std::size_t HoleWindow = 2 * (system::LongestNumberWord + 1);

// A window that starts in the range being scanned reads at most this far
// past its end: enough for the line that runs over the end in nearly every
// file (a longer one is read on window by window), where a whole window
// would read the next range's first bytes for nothing.
constexpr off_t PastTheRange = static_cast<off_t>(PageSize);

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PassOver PassOver::Of(const system::NamedFile& file, off_t dataEnd) {
  const struct stat status = system::StatusOf(file);
  return {file, dataEnd < 0 ? status.st_size : dataEnd, static_cast<off_t>(status.st_blocks) * 512 < status.st_size};
}

// Reads the window that starts at `offset`. The data ends early where the
// file has shrunk and at a character 26.
void LineScanner::Load(off_t offset) {
  AskWhetherToStop();
  windowOffset_ = offset;
  holeEnd_ = -1;
  off_t left = std::max<off_t>(0, dataEnd_ - offset);
  if (offset < rangeEnd_) left = std::min(left, rangeEnd_ - offset + PastTheRange);
  const auto wanted = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(capacity_)));
  if (wanted == 0 || !sparse_ || !LoadHole(offset, wanted)) {
    const std::size_t got = wanted == 0 ? 0 : ReadWindow(file_, window_, wanted, offset);
    windowEnd_ = window_ + got;
    if (got < wanted || offset + static_cast<off_t>(got) >= dataEnd_) ended_ = true;
    if (const void* mark = std::memchr(window_, system::EndOfTextMark, got)) {
      windowEnd_ = static_cast<const char*>(mark);
      markFound_ = true;
      markOffset_ = offset + (windowEnd_ - window_);
      ended_ = true;
    }
  }
  lineFeeds_.Reset(window_, windowEnd_);
}

void LineScanner::AskWhetherToStop() {
  if (stop_ == nullptr || !*stop_) return;
  const std::int64_t now = NowNanoseconds();
  if (now < nextStopCheck_) return;
  nextStopCheck_ = now + std::chrono::nanoseconds(StopCheckInterval).count();
  (*stop_)();
}

// When `offset` lies in a hole: a window of its first NUL bytes (at most
// `wanted`, and HoleWindow), and where the hole ends. False where there is
// data, which is then read.
bool LineScanner::LoadHole(off_t offset, std::size_t wanted) {
  const off_t data = system::NextDataAt(file_.fd, offset);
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
off_t LineScanner::NextWindowOffset(bool past) const {
  const off_t after = windowOffset_ + (windowEnd_ - window_);
  return past && holeEnd_ > after ? holeEnd_ : after;
}

// The first line start in [begin, end) (a line starts after a line feed),
// with the window loaded around it; -1 if there is none. The search stops
// at `end`, so ranges inside one long line each cost only their own bytes.
off_t LineScanner::FirstLineStart(off_t begin, off_t end) {
  if (begin == 0) {
    Load(0);
    return 0;
  }
  // Aligned windows where the buffer allows, for the kernel's sake.
  const off_t before = begin - 1;
  off_t from = before;
  if (capacity_ % PageSize == 0) from -= before % static_cast<off_t>(PageSize);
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

bool LineScanner::TakeLineAcrossWindows(const char* from, int wanted, ScannedLine& line) {
  int words = 0;
  bool inWord = false;
  const char* at = from;
  for (;;) {
    for (; at < windowEnd_; ++at) {
      if (words == wanted) {
        at = lineFeeds_.From(at);
        if (at == nullptr) break;  // the rest of the window is skipped
      }
      const char c = *at;
      if (c == '\n' || (system::IsSeparator(c) && inWord)) {
        words += inWord ? 1 : 0;
        inWord = false;
        if (c != '\n') continue;
        Finish(line, words);
        lineEndInWindow_ = at - window_;
        return true;
      }
      if (system::IsSeparator(c)) continue;
      std::string& word = kept_[static_cast<std::size_t>(words)];
      if (!inWord) word.clear();
      inWord = true;
      if (word.size() <= system::LongestNumberWord) word += c;
    }
    if (ended_) break;
    // The rest of a hole changes nothing once the rest of the line is
    // skipped, or the word it is in is too long to be a number already.
    const bool holeChangesNothing =
        words == wanted || (inWord && kept_[static_cast<std::size_t>(words)].size() > system::LongestNumberWord);
    Load(NextWindowOffset(holeChangesNothing));
    at = window_;
  }
  Finish(line, words + (inWord ? 1 : 0));
  return false;
}

void LineScanner::Finish(ScannedLine& line, int words) const {
  line.words = words;
  for (std::size_t i = 0; i < static_cast<std::size_t>(words); ++i) {
    line.Take(i, {kept_[i], system::ParseNumberWord(kept_[i])});
  }
}

}  // namespace mvz::records::engine
