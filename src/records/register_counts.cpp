#include "records/register_counts.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "records/data_files.hpp"
#include "records/line_scanner.hpp"
#include "records/number_word.hpp"
#include "records/text_file_reader.hpp"

namespace mvz::records {
namespace {

constexpr std::size_t ValueCount = 1 << 16;

std::size_t IndexOf(std::int16_t value) { return static_cast<std::uint16_t>(value); }

// What one range of the register gave. Every line with a word counts its
// first word; the register's very last such line is taken back at the end,
// unless anything (even blanks) follows it.
struct RangeResult {
  RangeScan scan;
  off_t markOffset = -1;  // where a character 26 ended the data, if it did here
  std::uint64_t numbers = 0;
  std::int16_t lastNumber = 0;
  std::uint64_t linesAfterLastNumber = 0;  // lines after it in this range
  // The first malformed word, and the line (within the range) it is on.
  std::optional<std::string> malformed;
  std::uint64_t malformedLine = 0;
};

// Counts per value, kept per thread. Zeroed pages cost nothing until
// touched, and the totals of a register touch only a few of them.
class ValueTally {
 public:
  ValueTally() : counts_(static_cast<std::uint64_t*>(std::calloc(ValueCount, sizeof(std::uint64_t)))) {
    if (!counts_) throw std::bad_alloc();
  }
  void Add(std::int16_t value) { ++counts_.get()[IndexOf(value)]; }
  void AddInto(std::vector<std::uint64_t>& into) const {
    for (std::size_t i = 0; i < ValueCount; ++i) into[i] += counts_.get()[i];
  }

 private:
  struct Free {
    void operator()(std::uint64_t* counts) const { std::free(counts); }
  };
  std::unique_ptr<std::uint64_t, Free> counts_;
};

RangeResult CountRange(LineScanner& scanner, off_t begin, off_t end, ValueTally& tally) {
  RangeResult result;
  result.scan = scanner.Scan<1>(begin, end, [&](const ScannedLine& line) {
    if (line.words == 0) {
      ++result.linesAfterLastNumber;
      return true;
    }
    std::int16_t number = 0;
    if (!line.Number(0, number)) [[unlikely]] {
      result.malformed = std::string(line.word[0].substr(0, LongestNumberWord + 1));
      result.malformedLine = line.index;
      return false;
    }
    tally.Add(number);
    ++result.numbers;
    result.lastNumber = number;
    result.linesAfterLastNumber = 0;
    return true;
  });
  return result;
}

// A register that is not a regular file (a pipe, say) cannot be read in
// ranges; it is read from start to end as LoadRegisterTotals reads it.
RegisterCounts CountSequentially(int registerFd) {
  RegisterCounts counts{std::vector<std::uint64_t>(ValueCount, 0), 0};
  TextFileReader reader(registerFd, RegisterFileName);
  std::int16_t total = reader.ReadLineNumber();
  while (!reader.AtEnd()) {
    ++counts.perValue[IndexOf(total)];
    ++counts.count;
    total = reader.ReadLineNumber();
  }
  return counts;
}

// One pass over the data up to `dataEnd`. Gives the counts, or the offset of
// a character 26 that ends the data sooner (the pass is then made again up
// to it).
std::optional<RegisterCounts> CountUpTo(int registerFd, off_t dataEnd, const ScanOptions& options,
                                        off_t& markOffset) {
  const std::size_t rangeSize = RangeSizeFor(dataEnd, options);
  const std::size_t ranges = std::max<std::size_t>(1, (static_cast<std::size_t>(dataEnd) + rangeSize - 1) / rangeSize);
  const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(ranges, 1, std::max(options.threads, 1U)));

  std::vector<RangeResult> results(ranges);
  std::vector<std::unique_ptr<ValueTally>> tallies(threads);
  std::atomic<std::size_t> nextRange{0};
  // Ranges past a malformed word or a character 26 need not be read.
  std::atomic<std::size_t> lastNeeded{ranges - 1};

  const auto work = [&](unsigned thread) {
    const AlignedBuffer window(WindowSizeFor(dataEnd, options));
    tallies[thread] = std::make_unique<ValueTally>();
    // Only this thread, which started the pass, asks whether to stop.
    const StopCheck* stop = thread == 0 && options.stopCheck ? &options.stopCheck : nullptr;
    for (;;) {
      const std::size_t range = nextRange.fetch_add(1);
      if (range > lastNeeded.load()) return;
      const auto begin = static_cast<off_t>(range * rangeSize);
      const off_t end = std::min<off_t>(dataEnd, begin + static_cast<off_t>(rangeSize));
      LineScanner scanner(registerFd, dataEnd, window, stop);
      RangeResult& result = results[range] = CountRange(scanner, begin, end, *tallies[thread]);
      if (result.scan.markFound) result.markOffset = scanner.MarkOffset();
      if (result.malformed || result.scan.markFound) {
        std::size_t seen = lastNeeded.load();
        while (range < seen && !lastNeeded.compare_exchange_weak(seen, range)) {
        }
      }
    }
  };
  WorkerThreads helpers(threads, work);
  try {
    work(0);
  } catch (...) {
    lastNeeded.store(0);  // the helpers take no more ranges
    throw;
  }
  helpers.Join();

  // In file order: the first malformed word or character 26 decides.
  std::uint64_t linesBefore = 0;
  for (std::size_t range = 0; range < ranges; ++range) {
    const RangeResult& result = results[range];
    if (result.malformed) {
      throw MalformedNumberError(RegisterFileName, *result.malformed, 1 + linesBefore + result.malformedLine);
    }
    if (result.scan.markFound) {
      markOffset = result.markOffset;
      return std::nullopt;
    }
    linesBefore += result.scan.lineEnds;
  }

  RegisterCounts counts{std::vector<std::uint64_t>(ValueCount, 0), 0};
  for (const auto& tally : tallies) {
    if (tally) tally->AddInto(counts.perValue);
  }
  // The last line with a number is read but not kept, unless some line,
  // blank or not, comes after it.
  for (const RangeResult& result : results) counts.count += static_cast<std::int64_t>(result.numbers);
  bool followed = false;
  for (std::size_t range = ranges; range-- > 0;) {
    const RangeResult& result = results[range];
    if (result.numbers == 0) {
      followed = followed || result.scan.lines > 0;
      continue;
    }
    if (!followed && result.linesAfterLastNumber == 0) {
      --counts.perValue[IndexOf(result.lastNumber)];
      --counts.count;
    }
    break;
  }
  return counts;
}

}  // namespace

RegisterCounts CountRegisterTotals(int registerFd, const ScanOptions& options) {
  const struct stat status = StatusOf(registerFd);
  if (!S_ISREG(status.st_mode)) return CountSequentially(registerFd);
  off_t markOffset = -1;
  if (auto counts = CountUpTo(registerFd, status.st_size, options, markOffset)) return std::move(*counts);
  // Nothing after the first character 26 is data; no word before it is
  // malformed, or the first pass would have said so.
  off_t ignored = -1;
  if (auto counts = CountUpTo(registerFd, markOffset, options, ignored)) return std::move(*counts);
  throw RunError(ErrorCode::DiskRead);  // a 26 before the first one: the file changed under us
}

RegisterCounts LoadRegisterCounts(int dataDirectory, const StopCheck& stop) {
  const system::FileHandle file = OpenDataFile(dataDirectory, RegisterFileName, O_RDONLY);
  return CountRegisterTotals(file.Get(), ScanOptions::ForThisMachine(stop));
}

}  // namespace mvz::records
