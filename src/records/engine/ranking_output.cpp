#include "engine/ranking_output.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>

#include "engine/output_ring.hpp"
#include "engine/windows.hpp"

namespace mvz::records::engine {
namespace {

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
// a digit or two, not a conversion. Its last digit is kept apart from the
// rest, which changes only every tenth line: a byte changed in memory and
// then read back as part of a wider copy stalls the processor, and that on
// every line would cost more than all the rest of the formatting.
class PositionField {
 public:
  explicit PositionField(std::uint64_t position) { Set(position); }
  void Next() {
    ++position_;
    if (last_ != '9') {
      ++last_;
      return;
    }
    last_ = '0';
    std::size_t at = length_ - 1;
    while (at > 0 && text_[at - 1] == '9') text_[--at] = '0';
    if (at == 0 || text_[at - 1] == ' ') {
      Set(position_);  // one digit more
      return;
    }
    ++text_[at - 1];
  }
  // Room bytes from `out` on: the field (Length() of them), then anything.
  void CopyTo(char* out) const {
    std::memcpy(out, text_.data(), Room);
    out[length_ - 1] = last_;
  }
  [[nodiscard]] std::size_t Length() const { return length_; }
  static constexpr std::size_t Room = 24;

 private:
  void Set(std::uint64_t position) {
    position_ = position;
    std::array<char, Room> digits{};
    const auto length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), position).ptr - digits.data());
    text_.fill(' ');
    const std::size_t pad = length < 2 ? 2 - length : 0;
    std::memcpy(text_.data() + pad, digits.data(), length);
    length_ = pad + length;
    last_ = text_[length_ - 1];
  }

  std::array<char, Room> text_{};  // its last digit is last_'s, not this
  std::size_t length_ = 0;
  char last_ = '0';
  std::uint64_t position_ = 0;
};

// " score\r\n" for one run, copied whole.
struct LineTail {
  static constexpr std::size_t Room = 16;
  explicit LineTail(std::int16_t score) {
    text[0] = ' ';
    char* end = std::to_chars(text.data() + 1, text.data() + 8, score).ptr;
    *end++ = '\r';
    *end++ = '\n';
    length = static_cast<std::size_t>(end - text.data());
  }
  std::array<char, Room> text{};
  std::size_t length = 0;
};

// The line that holds the byte at `offset`: its run and its position.
std::pair<std::vector<RankingLayout::Run>::const_iterator, std::uint64_t> LineAt(const RankingLayout& layout,
                                                                                  std::uint64_t offset) {
  const auto run = std::upper_bound(layout.runs.begin(), layout.runs.end(), offset,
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
  return {run, low};
}

}  // namespace

RankingLayout LayOutRanking(const std::vector<ValueLines>& values) {
  RankingLayout layout;
  std::uint64_t position = 1;
  std::uint64_t offset = 0;
  for (const auto [score, lines] : values) {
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
  auto [run, first] = LineAt(layout, offset);
  std::size_t skip = static_cast<std::size_t>(offset - LineOffset(*run, first));
  std::uint64_t leftInRun = run->firstPosition + run->lines - first;
  PositionField position(first);
  LineTail tail(run->score);
  char* out = into.data();
  char* const end = out + wanted;
  std::array<char, PositionField::Room + LineTail::Room> line{};
  while (out < end) {
    if (skip == 0 && static_cast<std::size_t>(end - out) >= line.size()) {
      // Fixed-size copies, cut to length by where the next one starts.
      position.CopyTo(out);
      out += position.Length();
      std::memcpy(out, tail.text.data(), LineTail::Room);
      out += tail.length;
    } else {
      position.CopyTo(line.data());
      std::memcpy(line.data() + position.Length(), tail.text.data(), LineTail::Room);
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

namespace {

// The ranking cut into buffers of one size, the last one shorter.
struct Buffers {
  const RankingLayout& layout;
  std::size_t size;
  std::uint64_t count;

  [[nodiscard]] std::size_t LengthOf(std::uint64_t k) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, layout.bytes - k * size));
  }
  void Format(std::uint64_t k, char* into) const { FormatRankingBytes(layout, k * size, {into, size}); }
};

// Small rankings, one core, or no thread to be had: format and write in turn.
void FormatAndWriteInTurn(const Buffers& buffers, ByteSink& sink, std::uint64_t writeBackStep, char* memory,
                          const system::StopCheck& stop) {
  const struct {
    char* Data() const { return bytes; }
    char* bytes;
  } buffer{memory};
  std::uint64_t written = 0;
  std::uint64_t sent = 0;
  for (std::uint64_t k = 0; k < buffers.count; ++k) {
    if (stop) stop();
    buffers.Format(k, buffer.Data());
    sink.Append({buffer.Data(), buffers.LengthOf(k)});
    written += buffers.LengthOf(k);
    if (written - sent >= writeBackStep) {
      sink.StartWriteBack(sent, written);
      sent = written;
    }
  }
}

// How far the writer has got, for the thread that starts the write-back.
class WriteProgress {
 public:
  void Wrote(std::uint64_t upTo) {
    bytes_.store(upTo);
    bytes_.notify_one();
  }
  void Finish() {
    bytes_.fetch_or(Finished);
    bytes_.notify_one();
  }
  // Starts the write-back every `step` bytes, and of the rest at the end.
  void StartWriteBackOf(ByteSink& sink, std::uint64_t step) {
    for (std::uint64_t sent = 0;;) {
      const std::uint64_t now = bytes_.load();
      const std::uint64_t upTo = now & ~Finished;
      if (upTo - sent >= step || ((now & Finished) != 0 && upTo > sent)) {
        sink.StartWriteBack(sent, upTo);
        sent = upTo;
      } else if ((now & Finished) != 0) {
        return;
      } else {
        bytes_.wait(now);
      }
    }
  }

 private:
  static constexpr std::uint64_t Finished = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> bytes_{0};
};

// The calling thread writes the buffers in order as threads 2 and on
// format them; thread 1 starts their write-back; the last one, when there
// is `meanwhile` and a thread to spare for it (every slot of the ring has
// a formatting thread besides), does that. Says whether it was done.
bool FormatAndWriteAtOnce(WorkerPool& pool, unsigned threads, std::size_t slots, const Buffers& buffers,
                          ByteSink& sink, std::uint64_t writeBackStep, char* memory, const system::StopCheck& stop,
                          const Alongside& meanwhile) {
  OutputRing ring(memory, slots, buffers.size);
  WriteProgress progress;
  std::atomic<std::uint64_t> next{0};
  // The writer, the write-back and two formatters come first.
  const unsigned spare = meanwhile && threads >= 5 && threads - 3 >= slots ? threads - 1 : 0;
  std::atomic<bool> done{false};
  pool.Run(threads, [&](unsigned thread) {
    if (thread == 1) return progress.StartWriteBackOf(sink, writeBackStep);
    if (thread == spare && spare != 0) {
      done.store(true);
      return meanwhile();
    }
    if (thread != 0) {
      for (std::uint64_t k = next.fetch_add(1); k < buffers.count; k = next.fetch_add(1)) {
        char* const into = ring.WaitToFill(k);
        if (into == nullptr) return;
        buffers.Format(k, into);
        ring.Filled(k);
      }
      return;
    }
    try {
      std::uint64_t written = 0;
      for (std::uint64_t k = 0; k < buffers.count; ++k) {
        const char* const bytes = ring.WaitFilled(k);
        if (stop) stop();
        sink.Append({bytes, buffers.LengthOf(k)});
        ring.Emptied(k);
        progress.Wrote(written += buffers.LengthOf(k));
      }
      progress.Finish();
    } catch (...) {
      // The other threads go before the failure ends the run.
      ring.Abandon();
      progress.Finish();
      throw;
    }
  });
  return done.load();
}


}  // namespace

bool WriteRanking(WorkerPool& pool, AlignedBuffer& memory, const RegisterCounts& counts, ByteSink& sink,
                  const Options& options, const system::StopCheck& stop, const Alongside& meanwhile) {
  const RankingLayout layout = LayOutRanking(counts.values);
  const bool big = layout.bytes >= options.bigRanking;
  if (big) sink.Reserve(layout.bytes);
  // No buffer bigger than the ranking: a small folder costs small buffers.
  const auto size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(layout.bytes, 1, std::max<std::size_t>(options.bufferSize, 1)));
  const Buffers buffers{layout, size, (layout.bytes + size - 1) / size};
  const std::size_t inFlight = big ? MostBuffersInFlightWhenBig : MostBuffersInFlight;
  const std::size_t slots = static_cast<std::size_t>(std::min<std::uint64_t>(buffers.count, inFlight));
  const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(options.threads, slots + (meanwhile ? 3 : 2)));
  const auto step = static_cast<std::uint64_t>(std::max<std::int64_t>(options.writeBackStep, 1));
  // The writer, the write-back and at least two formatters, or it is not
  // worth a ring.
  const unsigned threads = wanted >= 4 && slots >= 2 ? pool.Ready(wanted) : 1;
  bool done = false;
  if (threads < 3) {
    FormatAndWriteInTurn(buffers, sink, step, AtLeast(memory, size), stop);
  } else {
    done = FormatAndWriteAtOnce(pool, threads, slots, buffers, sink, step, AtLeast(memory, slots * size), stop,
                                meanwhile);
  }
  return done;
}

}  // namespace mvz::records::engine
