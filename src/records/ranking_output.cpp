#include "records/ranking_output.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "records/data_window.hpp"
#include "records/new_ranking_file.hpp"
#include "records/worker_threads.hpp"

namespace mvz::records {
namespace {

// A line: the position right-aligned in two characters (wider from 100 on),
// a space, the score, CR LF.
constexpr std::size_t LongestLine = 20 + 1 + 6 + 2;
// Buffers being formatted or written at once, at most.
constexpr std::size_t MostBuffersInFlight = 8;

std::uint64_t ScoreWidth(std::int16_t score) {
  std::array<char, 8> text{};
  return static_cast<std::uint64_t>(std::to_chars(text.data(), text.data() + text.size(), score).ptr - text.data());
}

// The bytes the position fields of lines 1 to `last` take.
std::uint64_t PositionBytes(std::uint64_t last) {
  std::uint64_t bytes = 2 * std::min<std::uint64_t>(last, 99);
  std::uint64_t low = 100;
  for (std::uint64_t width = 3; last >= low; ++width) {
    const bool widest = low > std::numeric_limits<std::uint64_t>::max() / 10;
    const std::uint64_t high = widest ? std::numeric_limits<std::uint64_t>::max() : low * 10 - 1;
    bytes += (std::min(last, high) - low + 1) * width;
    if (widest || last <= high) break;
    low *= 10;
  }
  return bytes;
}

std::uint64_t LineOffset(const RankingLayout::Run& run, std::uint64_t position) {
  return run.firstOffset + PositionBytes(position - 1) - PositionBytes(run.firstPosition - 1) +
         (position - run.firstPosition) * (3 + ScoreWidth(run.score));
}

// The position field, counted up in place: the next line's position costs
// a digit or two, not a conversion.
class PositionField {
 public:
  explicit PositionField(std::uint64_t position) { Set(position); }
  void Next() {
    std::size_t at = length_;
    while (at > 0 && text_[at - 1] == '9') text_[--at] = '0';
    if (at == 0 || text_[at - 1] == ' ') {
      Set(position_ + 1);  // one digit more
      return;
    }
    ++text_[at - 1];
    ++position_;
  }
  [[nodiscard]] const char* Text() const { return text_.data(); }
  [[nodiscard]] std::size_t Length() const { return length_; }

 private:
  void Set(std::uint64_t position) {
    position_ = position;
    std::array<char, 24> digits{};
    const auto length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), position).ptr - digits.data());
    text_.fill(' ');
    const std::size_t pad = length < 2 ? 2 - length : 0;
    std::memcpy(text_.data() + pad, digits.data(), length);
    length_ = pad + length;
  }

  std::array<char, 24> text_{};
  std::size_t length_ = 0;
  std::uint64_t position_ = 0;
};

// " score\r\n" for one run, copied whole.
struct LineTail {
  explicit LineTail(std::int16_t score) {
    text[0] = ' ';
    char* end = std::to_chars(text.data() + 1, text.data() + 8, score).ptr;
    *end++ = '\r';
    *end++ = '\n';
    length = static_cast<std::size_t>(end - text.data());
  }
  std::array<char, 16> text{};
  std::size_t length = 0;
};

}  // namespace

RankingLayout LayOutRanking(const std::vector<std::uint64_t>& perValue) {
  RankingLayout layout;
  std::uint64_t position = 1;
  std::uint64_t offset = 0;
  for (int value = std::numeric_limits<std::int16_t>::max(); value >= std::numeric_limits<std::int16_t>::min();
       --value) {
    const auto score = static_cast<std::int16_t>(value);
    const std::uint64_t lines = perValue[static_cast<std::uint16_t>(score)];
    if (lines == 0) continue;
    RankingLayout::Run run{score, position, lines, offset};
    position += lines;
    offset = LineOffset(run, position);
    layout.runs.push_back(run);
  }
  layout.lines = position - 1;
  layout.bytes = offset;
  return layout;
}

std::size_t FormatRankingBytes(const RankingLayout& layout, std::uint64_t offset, std::span<char> into) {
  if (offset >= layout.bytes || into.empty()) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), layout.bytes - offset));

  // The line that holds the first byte wanted.
  auto run = std::upper_bound(layout.runs.begin(), layout.runs.end(), offset,
                              [](std::uint64_t at, const RankingLayout::Run& r) { return at < r.firstOffset; }) -
             1;
  std::uint64_t low = run->firstPosition;
  std::uint64_t high = run->firstPosition + run->lines - 1;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (LineOffset(*run, middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::size_t skip = static_cast<std::size_t>(offset - LineOffset(*run, low));
  std::uint64_t leftInRun = run->firstPosition + run->lines - low;

  PositionField position(low);
  LineTail tail(run->score);
  char* out = into.data();
  char* const end = out + wanted;
  std::array<char, LongestLine + 24 + 16> line{};
  while (out < end) {
    if (skip == 0 && static_cast<std::size_t>(end - out) >= line.size()) {
      // Fixed-size copies, cut to length by where the next one starts.
      std::memcpy(out, position.Text(), 24);
      out += position.Length();
      std::memcpy(out, tail.text.data(), 16);
      out += tail.length;
    } else {
      std::memcpy(line.data(), position.Text(), 24);
      std::memcpy(line.data() + position.Length(), tail.text.data(), 16);
      const std::size_t length = position.Length() + tail.length;
      const std::size_t taken = std::min<std::size_t>(length - skip, static_cast<std::size_t>(end - out));
      std::memcpy(out, line.data() + skip, taken);
      out += taken;
      skip = 0;
    }
    position.Next();
    if (--leftInRun == 0 && out < end) {
      ++run;
      leftInRun = run->lines;
      tail = LineTail(run->score);
    }
  }
  return wanted;
}

OutputOptions OutputOptions::ForThisMachine(StopCheck stopCheck) {
  OutputOptions options;
  options.threads = WorkerThreadCount();
  options.stopCheck = std::move(stopCheck);
  return options;
}

void WriteRankingFromCounts(const DataFilePlace& place, int dataDirectory, const RegisterCounts& counts,
                            const OutputOptions& options) {
  NewRankingFile file(place, dataDirectory, options.writeBackStep);
  // A ranking of millions of lines takes a while to write: a request to stop
  // is heard between two writes.
  const auto append = [&](std::string_view bytes) {
    if (options.stopCheck) options.stopCheck();
    file.Append(bytes);
  };
  const RankingLayout layout = LayOutRanking(counts.perValue);
  // No buffer bigger than the ranking: a small folder costs small buffers.
  const std::size_t bufferSize = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(layout.bytes, 1, std::max<std::size_t>(options.bufferSize, 1)));
  const std::uint64_t buffers = (layout.bytes + bufferSize - 1) / bufferSize;
  const auto bytesOf = [&](std::uint64_t buffer, const AlignedBuffer& into) {
    const std::size_t length = FormatRankingBytes(layout, buffer * bufferSize, {into.Data(), bufferSize});
    return std::string_view(into.Data(), length);
  };

  // Small rankings, one core, or no thread to be had: format and write in turn.
  const auto formatAndWriteInTurn = [&] {
    const AlignedBuffer buffer(bufferSize);
    for (std::uint64_t k = 0; k < buffers; ++k) append(bytesOf(k, buffer));
  };
  const std::size_t slots = static_cast<std::size_t>(std::min<std::uint64_t>(buffers, MostBuffersInFlight));
  const unsigned formatters = static_cast<unsigned>(std::min<std::uint64_t>(options.threads, slots + 1));
  if (formatters <= 2 || slots < 2) {
    formatAndWriteInTurn();
    file.ReplaceRanking();
    return;
  }

  // A ring of buffers. Buffer k goes to slot k % slots once the writer has
  // written buffer k - slots from it; the writer takes them in order.
  // Allocated here, before any formatter starts, so that nothing a
  // formatter does can fail and leave the writer waiting.
  std::vector<AlignedBuffer> ring;
  ring.reserve(slots);
  for (std::size_t s = 0; s < slots; ++s) ring.emplace_back(bufferSize);
  std::vector<std::atomic<std::uint64_t>> freeFor(slots);  // the buffer the slot may take next
  std::vector<std::atomic<std::uint64_t>> holds(slots);    // 1 + the buffer formatted in it
  for (std::size_t s = 0; s < slots; ++s) {
    freeFor[s] = s;
    holds[s] = 0;
  }
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> abandoned{false};
  const auto format = [&](unsigned) {
    for (;;) {
      const std::uint64_t k = next.fetch_add(1);
      if (k >= buffers) return;
      const std::size_t s = k % slots;
      for (std::uint64_t free = freeFor[s].load(); free != k; free = freeFor[s].load()) {
        if (abandoned.load()) return;
        freeFor[s].wait(free);
      }
      bytesOf(k, ring[s]);
      holds[s].store(k + 1);
      holds[s].notify_one();
    }
  };
  WorkerThreads workers(formatters, format);
  if (workers.Started() == 0) {
    formatAndWriteInTurn();
  } else {
    try {
      for (std::uint64_t k = 0; k < buffers; ++k) {
        const std::size_t s = k % slots;
        for (std::uint64_t held = holds[s].load(); held != k + 1; held = holds[s].load()) holds[s].wait(held);
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, layout.bytes - k * bufferSize));
        append({ring[s].Data(), length});
        freeFor[s].store(k + slots);
        freeFor[s].notify_all();
      }
    } catch (...) {
      // Let the formatters go before the failure ends the run.
      abandoned.store(true);
      for (auto& free : freeFor) {
        free.store(std::numeric_limits<std::uint64_t>::max());
        free.notify_all();
      }
      workers.Join();
      throw;
    }
  }
  workers.Join();
  file.ReplaceRanking();
}

}  // namespace mvz::records
