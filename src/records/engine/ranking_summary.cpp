// A ranking line is a position and a score, but the ranking is read as a
// stream of numbers: blank lines are passed over, a line holding only a
// position finds its score at the start of the next line with a word, and
// what follows the score on its line is skipped. Whether a line begins a new
// entry or completes one therefore depends on the lines before it. So each
// range is read from both possible starts at once until a line with two
// words puts both readings in step, and the ranges' readings are chained in
// file order afterwards.
#include "engine/ranking_summary.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/line_scanner.hpp"
#include "engine/malformed_number.hpp"
#include "engine/shared_ranges.hpp"

namespace mvz::records::engine {
namespace {

struct Malformed {
  MalformedWord word;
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
  explicit Reader(std::optional<std::int16_t> total) : total_(total) {}

  // True once this reading has nothing more to find.
  [[nodiscard]] bool Done(const Reading& reading) const {
    return reading.malformed || ((!total_ || reading.rankEnd) && reading.countEnd);
  }

  // The usual line, a position and a score, is taken in place; any other
  // line, and a reading that is done, go the whole way.
  [[gnu::always_inline]] void Step(Reading& reading, const ScannedLine& line) const {
    if (line.words == 2 && !reading.awaitingScore) [[likely]] {
      if (line.IsNumber(0) && line.IsNumber(1)) [[likely]] {
        if (!Done(reading)) Entry(reading, line.ValueOf(1));
        return;
      }
    }
    StepAnyLine(reading, line);
  }

  [[gnu::noinline]] void StepAnyLine(Reading& reading, const ScannedLine& line) const {
    if (line.words == 0 || Done(reading)) return;
    if (!reading.awaitingScore) {
      if (!Number(reading, line, 0)) return;  // the position, only checked
      if (line.words == 1) {
        reading.awaitingScore = true;
      } else if (const auto score = Number(reading, line, 1)) {
        Entry(reading, *score);
      }
      return;
    }
    if (const auto score = Number(reading, line, 0)) {
      reading.awaitingScore = false;
      Entry(reading, *score);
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
  static std::optional<std::int16_t> Number(Reading& reading, const ScannedLine& line, std::size_t word) {
    const std::optional<std::int16_t> number = line.Number(word);
    if (!number) reading.malformed = Malformed{MalformedWord::Of(line.Text(word), line.index), reading.entries + 1};
    return number;
  }

  [[gnu::always_inline]] void Entry(Reading& reading, std::int16_t score) const {
    ++reading.entries;
    if (total_ && !reading.rankEnd && score < *total_) reading.rankEnd = reading.entries;
    if (!reading.countEnd && score == -1) reading.countEnd = reading.entries;
  }

  std::optional<std::int16_t> total_;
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
  [[nodiscard]] bool EndsThePass(const Reader& reader) const {
    return scan.markFound || (reader.Done(From(false)) && reader.Done(From(true)));
  }
};

// `stillNeeded` tells, now and then, whether an earlier range has made this
// one needless.
template <typename StillNeeded>
RangeReadings ReadRange(LineScanner& scanner, off_t begin, off_t end, const Reader& reader,
                        StillNeeded stillNeeded) {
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

// The ranges' readings chained in file order, and the errors each answer
// met before it was found.
struct Chained {
  Reading whole;
  std::optional<RunError> rankFailure;
  std::optional<RunError> countFailure;
};

Chained Chain(const std::vector<RangeReadings>& ranges, const Reader& reader, std::string_view fileName) {
  Chained chained;
  Reading& whole = chained.whole;
  std::uint64_t linesBefore = 0;
  for (const RangeReadings& range : ranges) {
    const Reading joined = whole.Then(range.From(whole.awaitingScore));
    whole = joined;
    if (joined.malformed) {
      // Each answer found before the malformed word stands; the other one
      // fails at it.
      const RunError failure = joined.malformed->word.Error(fileName, linesBefore);
      if (!joined.rankEnd) chained.rankFailure = failure;
      if (!joined.countEnd) chained.countFailure = failure;
      return chained;
    }
    if (reader.Done(whole)) return chained;
    linesBefore += range.scan.lineEnds;
    if (range.scan.markFound) break;
  }
  reader.EndOfData(whole);
  return chained;
}

}  // namespace

RankingSummary SummarizeRanking(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                                std::optional<std::int16_t> total, const Options& options,
                                const system::StopCheck& stop, const Alongside& alongside) {
  const PassOver pass = PassOver::Of(file);
  const RangeCut cut(options, pass.dataEnd);
  const Reader reader(total);
  std::vector<RangeReadings> ranges(cut.Count());
  ScanRanges(pool, windows, pass, cut, cut.Threads(options), options, stop, alongside,
             [&](LineScanner& scanner, off_t begin, off_t end, unsigned, std::size_t range,
                 const SharedRanges& shared) {
               ranges[range] = ReadRange(scanner, begin, end, reader, [&] { return shared.Needed(range); });
               return ranges[range].EndsThePass(reader);
             });

  Chained chained = Chain(ranges, reader, file.name);
  // Without an ending entry, a reading ends with the data: one past the last.
  const auto answer = [&](std::optional<std::uint64_t> entry) {
    return static_cast<std::int64_t>(entry ? *entry : chained.whole.entries + 1);
  };
  RankingSummary summary{std::nullopt, answer(chained.whole.countEnd)};
  if (total) {
    if (chained.rankFailure) throw RunError(*chained.rankFailure);
    summary.rankPosition = answer(chained.whole.rankEnd);
  }
  if (chained.countFailure) summary.candidateCount = *chained.countFailure;
  return summary;
}

}  // namespace mvz::records::engine
