// A ranking line is a position and a score, but both readers take numbers
// as a stream: blank lines are passed over, a line holding only a position
// finds its score at the start of the next line with a word, and what
// follows the score on its line is skipped. Whether a line begins a new
// entry or completes one therefore depends on the lines before it. So each
// range is read from both possible starts at once until a line with two
// words puts both readings in step, and the ranges' readings are chained in
// file order afterwards.
#include "records/ranking_summary.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "records/data_files.hpp"
#include "records/line_scanner.hpp"
#include "records/number_word.hpp"
#include "records/ranking_file.hpp"

namespace mvz::records {
namespace {

struct Malformed {
  std::string word;
  std::uint64_t line = 0;   // within the range, from 0
  std::uint64_t entry = 0;  // the entry being read, within the reading, from 1
};

// One reading of a stretch of entries: how many were complete, the first
// one (from 1) whose score ends the rank position and the first one whose
// score is -1, and whether it stopped at a malformed word.
struct Reading {
  bool awaitingScore = false;  // a position has been read, its score not yet
  std::uint64_t entries = 0;
  std::optional<std::uint64_t> rankEnd;
  std::optional<std::uint64_t> countEnd;
  std::optional<Malformed> malformed;

  // This reading followed by `later`, which started where this one ended.
  [[nodiscard]] Reading Then(const Reading& later) const {
    if (malformed) return *this;
    Reading joined = later;
    joined.entries = entries + later.entries;
    joined.rankEnd = rankEnd ? rankEnd : Shifted(later.rankEnd);
    joined.countEnd = countEnd ? countEnd : Shifted(later.countEnd);
    if (later.malformed) joined.malformed->entry += entries;
    return joined;
  }

 private:
  [[nodiscard]] std::optional<std::uint64_t> Shifted(std::optional<std::uint64_t> entry) const {
    if (entry) return *entry + entries;
    return std::nullopt;
  }
};

class Reader {
 public:
  Reader(std::int16_t total, RankingNeeds needs) : total_(total), needs_(needs) {}

  // True once this reading has nothing more to find.
  [[nodiscard]] bool Done(const Reading& reading) const {
    return reading.malformed || ((!Wants(RankingNeeds::RankPosition) || reading.rankEnd) &&
                                 (!Wants(RankingNeeds::CandidateCount) || reading.countEnd));
  }

  [[gnu::always_inline]] void Step(Reading& reading, const ScannedLine& line) const {
    if (line.words == 0 || Done(reading)) return;
    std::int16_t number = 0;
    if (!reading.awaitingScore) {
      if (!Number(reading, line, 0, number)) return;  // the position, only checked
      if (line.words == 1) {
        reading.awaitingScore = true;
        return;
      }
      if (Number(reading, line, 1, number)) Entry(reading, number);
      return;
    }
    if (Number(reading, line, 0, number)) {
      reading.awaitingScore = false;
      Entry(reading, number);
    }
  }

  // The entry a position at the very end of the data makes: the number
  // reader gives 0 for its missing score.
  void EndOfData(Reading& reading) const {
    if (reading.awaitingScore && !Done(reading)) {
      reading.awaitingScore = false;
      Entry(reading, 0);
    }
  }

 private:
  [[nodiscard]] bool Wants(RankingNeeds need) const {
    return (static_cast<int>(needs_) & static_cast<int>(need)) != 0;
  }

  [[gnu::always_inline]] static bool Number(Reading& reading, const ScannedLine& line, std::size_t word,
                                            std::int16_t& number) {
    if (line.Number(word, number)) [[likely]] return true;
    reading.malformed = Malformed{std::string(line.word[word].substr(0, LongestNumberWord + 1)), line.index,
                                  reading.entries + 1};
    return false;
  }

  void Entry(Reading& reading, std::int16_t score) const {
    ++reading.entries;
    if (!reading.rankEnd && score < total_) reading.rankEnd = reading.entries;
    if (!reading.countEnd && score == -1) reading.countEnd = reading.entries;
  }

  std::int16_t total_;
  RankingNeeds needs_;
};

// A range read from both possible starts: [0] at the start of an entry, [1]
// with a position already read. After the first line with two words both
// readings stand at the start of an entry, and one reading serves both.
struct RangeReadings {
  RangeScan scan;
  std::array<Reading, 2> before;  // up to and with the first two-word line
  Reading after;                  // from there on, started at an entry
  bool inStep = false;

  [[nodiscard]] Reading From(bool awaitingScore) const {
    const Reading& first = before[awaitingScore ? 1 : 0];
    return inStep ? first.Then(after) : first;
  }
};

// `stillNeeded` tells, now and then, whether an earlier range has made this
// one useless.
template <typename StillNeeded>
RangeReadings ReadRange(LineScanner& scanner, off_t begin, off_t end, const Reader& reader,
                        StillNeeded stillNeeded) {
  constexpr std::uint64_t LinesBetweenLooks = 1024;
  RangeReadings range;
  range.before[1].awaitingScore = true;
  range.scan = scanner.Scan<2>(begin, end, [&](const ScannedLine& line) {
    if (line.index % LinesBetweenLooks == LinesBetweenLooks - 1 && !stillNeeded()) return false;
    if (range.inStep) {
      reader.Step(range.after, line);
      return !reader.Done(range.after);
    }
    reader.Step(range.before[0], line);
    reader.Step(range.before[1], line);
    if (line.words >= 2) range.inStep = true;
    return !(reader.Done(range.before[0]) && reader.Done(range.before[1]));
  });
  return range;
}

// The ranking read line after line: for a file that is not a regular one.
RankingSummary SummarizeSequentially(int rankingFd, std::int16_t total, RankingNeeds needs) {
  RankingSummary summary;
  if (needs != RankingNeeds::CandidateCount) summary.rankPosition = SequentialRankPosition(rankingFd, total);
  if (needs != RankingNeeds::RankPosition) {
    if (needs == RankingNeeds::Both && lseek(rankingFd, 0, SEEK_SET) != 0) throw RunError(ErrorCode::DiskRead);
    summary.candidateCount = SequentialCandidateCount(rankingFd);
  }
  return summary;
}

}  // namespace

RankingSummary SummarizeRanking(int rankingFd, std::int16_t total, RankingNeeds needs,
                                const ScanOptions& options) {
  const struct stat status = StatusOf(rankingFd);
  if (!S_ISREG(status.st_mode)) return SummarizeSequentially(rankingFd, total, needs);
  const off_t dataEnd = status.st_size;
  // The first range is short and read before any thread starts: the rank
  // of a high total, for one, is usually found in it.
  const std::size_t rangeSize = RangeSizeFor(dataEnd, options);
  const auto firstRange = static_cast<off_t>(std::min<std::size_t>(rangeSize, 1 << 16));
  const std::size_t ranges =
      dataEnd <= firstRange
          ? 1
          : 1 + static_cast<std::size_t>((dataEnd - firstRange + static_cast<off_t>(rangeSize) - 1) /
                                         static_cast<off_t>(rangeSize));
  const auto beginOf = [&](std::size_t range) {
    return range == 0 ? off_t{0} : firstRange + static_cast<off_t>(range - 1) * static_cast<off_t>(rangeSize);
  };
  const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(ranges, 1, std::max(options.threads, 1U)));
  const Reader reader(total, needs);

  std::vector<RangeReadings> results(ranges);
  std::atomic<std::size_t> nextRange{0};
  // A range where every reading has found all it looks for, or where the
  // data ends, is the last one anyone needs.
  std::atomic<std::size_t> lastNeeded{ranges - 1};
  // Only the thread that started the pass asks whether to stop.
  const StopCheck* const stop = options.stopCheck ? &options.stopCheck : nullptr;
  const auto readRanges = [&](const AlignedBuffer& window, bool justOne, const StopCheck* stopCheck) {
    for (;;) {
      const std::size_t range = nextRange.fetch_add(1);
      if (range > lastNeeded.load()) return;
      const off_t begin = beginOf(range);
      const off_t end = std::min<off_t>(dataEnd, beginOf(range + 1));
      LineScanner scanner(rankingFd, dataEnd, window, stopCheck);
      const RangeReadings& readings = results[range] = ReadRange(
          scanner, begin, end, reader, [&] { return range <= lastNeeded.load(std::memory_order_relaxed); });
      if (readings.scan.markFound || (reader.Done(readings.From(false)) && reader.Done(readings.From(true)))) {
        std::size_t seen = lastNeeded.load();
        while (range < seen && !lastNeeded.compare_exchange_weak(seen, range)) {
        }
      }
      if (justOne) return;
    }
  };
  const std::size_t windowSize = WindowSizeFor(dataEnd, options);
  const AlignedBuffer window(windowSize);
  readRanges(window, true, stop);
  if (lastNeeded.load() > 0) {
    WorkerThreads helpers(threads, [&](unsigned) { readRanges(AlignedBuffer(windowSize), false, nullptr); });
    try {
      readRanges(window, false, stop);
    } catch (...) {
      lastNeeded.store(0);  // the helpers take no more ranges
      throw;
    }
    helpers.Join();
  }

  // The ranges' readings chained in file order.
  Reading whole;
  std::uint64_t linesBefore = 0;
  std::optional<std::uint64_t> rankLine;   // where the rank position's reading met a malformed word
  std::optional<std::uint64_t> countLine;
  std::string rankWord;
  std::string countWord;
  bool dataEnded = true;
  for (std::size_t range = 0; range < ranges; ++range) {
    const RangeReadings& readings = results[range];
    const Reading next = readings.From(whole.awaitingScore);
    const Reading joined = whole.Then(next);
    if (joined.malformed) {
      // Each answer found before the malformed word stands; the other one
      // fails at it.
      const std::uint64_t line = 1 + linesBefore + joined.malformed->line;
      if (!joined.rankEnd) {
        rankLine = line;
        rankWord = joined.malformed->word;
      }
      if (!joined.countEnd) {
        countLine = line;
        countWord = joined.malformed->word;
      }
      whole = joined;
      dataEnded = false;
      break;
    }
    whole = joined;
    if (reader.Done(whole)) {
      dataEnded = false;
      break;
    }
    linesBefore += readings.scan.lineEnds;
    if (readings.scan.markFound) break;
  }
  if (dataEnded) reader.EndOfData(whole);

  const bool wantsRank = needs != RankingNeeds::CandidateCount;
  const bool wantsCount = needs != RankingNeeds::RankPosition;
  if (wantsRank && rankLine) throw MalformedNumberError(RankingFileName, rankWord, *rankLine);
  if (wantsCount && countLine) throw MalformedNumberError(RankingFileName, countWord, *countLine);
  // Without an ending entry, a reading ends with the data: one past the last.
  const auto answer = [&](std::optional<std::uint64_t> entry) {
    return static_cast<std::int64_t>(entry ? *entry : whole.entries + 1);
  };
  RankingSummary summary;
  if (wantsRank) summary.rankPosition = answer(whole.rankEnd);
  if (wantsCount) summary.candidateCount = answer(whole.countEnd);
  return summary;
}

}  // namespace mvz::records
