#include "engine/register_counts.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/first_numbers.hpp"
#include "engine/line_scanner.hpp"
#include "engine/malformed_number.hpp"
#include "engine/shared_ranges.hpp"
#include "engine/windows.hpp"

namespace mvz::records::engine {
namespace {

constexpr std::size_t ValueCount = 1 << 16;

std::size_t IndexOf(std::int16_t value) { return static_cast<std::uint16_t>(value); }

// Counts per value, kept per thread and then summed: the usual values
// (-128 to 127) in a small table, any other in a table of every value made
// at its first need.
class ValueTally {
 public:
  void Add(std::int16_t value) { ++At(value); }
  // The counts of -128 to 127, at value + 128: where the bulk reader
  // (first_numbers.hpp) counts.
  std::uint64_t* UsualCounts() { return usual_.data(); }
  void TakeBack(std::int16_t value) { --At(value); }
  void AddAll(const ValueTally& other) {
    for (std::size_t i = 0; i < usual_.size(); ++i) usual_[i] += other.usual_[i];
    if (!other.rare_) return;
    if (!rare_) rare_ = std::make_unique<std::uint64_t[]>(ValueCount);
    for (std::size_t i = 0; i < ValueCount; ++i) rare_[i] += other.rare_[i];
  }
  // The values counted, highest first.
  [[nodiscard]] std::vector<ValueLines> Values() const {
    std::vector<ValueLines> values;
    const int highest = rare_ ? std::numeric_limits<std::int16_t>::max() : UsualHighest;
    const int lowest = rare_ ? std::numeric_limits<std::int16_t>::min() : UsualLowest;
    for (int value = highest; value >= lowest; --value) {
      const auto number = static_cast<std::int16_t>(value);
      const std::uint64_t lines = Usual(number) ? usual_[UsualIndex(number)] : rare_[IndexOf(number)];
      if (lines != 0) values.push_back({number, lines});
    }
    return values;
  }

 private:
  static constexpr int UsualLowest = -128;
  static constexpr int UsualHighest = 127;
  static bool Usual(std::int16_t value) { return value >= UsualLowest && value <= UsualHighest; }
  static std::size_t UsualIndex(std::int16_t value) { return static_cast<std::size_t>(value - UsualLowest); }
  std::uint64_t& At(std::int16_t value) {
    if (Usual(value)) [[likely]] return usual_[UsualIndex(value)];
    if (!rare_) rare_ = std::make_unique<std::uint64_t[]>(ValueCount);
    return rare_[IndexOf(value)];
  }

  std::array<std::uint64_t, UsualHighest - UsualLowest + 1> usual_{};
  std::unique_ptr<std::uint64_t[]> rare_;  // every value, the usual ones unused
};

// What one range of the register gave. Every line with a word counts its
// first word; the register's very last such line is taken back at the end,
// unless anything (even blanks) follows it.
struct RangeCount {
  RangeScan scan;
  off_t markOffset = -1;  // where a character 26 ended the data, if it did here
  std::uint64_t numbers = 0;
  std::int16_t lastNumber = 0;
  std::uint64_t linesAfterLastNumber = 0;  // lines after it in this range
  std::optional<MalformedWord> malformed;   // the first, its line within the range
};

RangeCount CountRange(LineScanner& scanner, off_t begin, off_t end, ValueTally& tally, BulkCounter bulk) {
  RangeCount result;
  // The usual lines many at once, where the reader has a bulk form.
  const auto takeMany = [&](const char*& next, const char* startsEnd, const char* dataEnd) -> std::uint64_t {
    if (bulk == nullptr) return 0;
    BulkLines taken;
    next = bulk(next, startsEnd, dataEnd, tally.UsualCounts(), taken);
    if (taken.lines == 0) return 0;
    result.numbers += taken.lines;
    result.lastNumber = taken.last;
    result.linesAfterLastNumber = 0;
    return taken.lines;
  };
  result.scan = scanner.Scan<1>(begin, end, [&](const ScannedLine& line) {
    if (line.words == 0) {
      ++result.linesAfterLastNumber;
      return true;
    }
    if (!line.IsNumber(0)) [[unlikely]] {
      result.malformed = MalformedWord::Of(line.Text(0), line.index);
      return false;
    }
    const std::int16_t number = line.ValueOf(0);
    tally.Add(number);
    ++result.numbers;
    result.lastNumber = number;
    result.linesAfterLastNumber = 0;
    return true;
  }, takeMany);
  if (result.scan.markFound) result.markOffset = scanner.MarkOffset();
  return result;
}

// The totals of every range, in file order, but the last line's.
RegisterCounts Totals(const std::vector<RangeCount>& ranges, const std::vector<ValueTally>& tallies) {
  RegisterCounts counts;
  ValueTally sum;
  for (const ValueTally& tally : tallies) sum.AddAll(tally);
  for (const RangeCount& range : ranges) counts.count += static_cast<std::int64_t>(range.numbers);
  // The last line with a number is read but not kept, unless some line,
  // blank or not, comes after it.
  bool followed = false;
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    if (range->numbers == 0) {
      followed = followed || range->scan.lines > 0;
      continue;
    }
    if (!followed && range->linesAfterLastNumber == 0) {
      sum.TakeBack(range->lastNumber);
      --counts.count;
    }
    break;
  }
  counts.values = sum.Values();
  return counts;
}

// One pass over the data up to `dataEnd`: the counts, or the offset of a
// character 26 that ends the data sooner (the pass is then made again up to
// it). The first malformed word in file order ends the run.
std::optional<RegisterCounts> CountUpTo(WorkerPool& pool, Windows& windows, const PassOver& pass,
                                        const Options& options, const system::StopCheck& stop,
                                        const Alongside& alongside, off_t& markOffset) {
  const off_t dataEnd = pass.dataEnd;
  const RangeCut cut(options, dataEnd);
  const unsigned threads = cut.Threads(options);
  std::vector<RangeCount> ranges(cut.Count());
  std::vector<ValueTally> tallies(threads);
  const BulkCounter bulk = BulkCounterOf(options.firstNumbers);
  ScanRanges(pool, windows, pass, cut, threads, options, stop, alongside,
             [&](LineScanner& scanner, off_t begin, off_t end, unsigned thread, std::size_t range,
                 const SharedRanges&) {
               ranges[range] = CountRange(scanner, begin, end, tallies[thread], bulk);
               return ranges[range].malformed || ranges[range].scan.markFound;
             });
  std::uint64_t linesBefore = 0;
  for (const RangeCount& range : ranges) {
    if (range.malformed) throw range.malformed->Error(pass.file.name, linesBefore);
    if (range.scan.markFound) {
      markOffset = range.markOffset;
      return std::nullopt;
    }
    linesBefore += range.scan.lineEnds;
  }
  return Totals(ranges, tallies);
}

}  // namespace

RegisterCounts CountRegister(WorkerPool& pool, Windows& windows, const system::NamedFile& file,
                             const Options& options, const system::StopCheck& stop, const Alongside& alongside) {
  off_t markOffset = -1;
  if (auto counts = CountUpTo(pool, windows, PassOver::Of(file), options, stop, alongside, markOffset)) {
    return std::move(*counts);
  }
  // Nothing after the first character 26 is data; no word before it is
  // malformed, or the first pass would have said so. A character 26 before
  // it now means the file was changed under the pass.
  off_t sooner = -1;
  if (auto counts = CountUpTo(pool, windows, PassOver::Of(file, markOffset), options, stop, {}, sooner)) {
    return std::move(*counts);
  }
  throw file.Error(ErrorCode::DiskRead, EIO);
}

}  // namespace mvz::records::engine
