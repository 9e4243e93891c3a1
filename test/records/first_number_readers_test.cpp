// The register's bulk readers (plain, and AVX2 where the processor has it):
// they take the usual lines (an optional "-", one to seven digits, a
// separator) and leave every other line to the word-by-word reader, whole
// lines only, reading nothing past the data; and the register read through
// each of them gives what the plain reference reader gives, on registers
// made to put lines at the windows' and the 64-byte blocks' edges.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data_directory.hpp"
#include "engine/first_numbers.hpp"
#include "engine/options.hpp"
#include "reading_comparison.hpp"

namespace mvz::records::engine {
namespace {

const std::string Marker = "-1       \r\n";

std::vector<FirstNumberReader> BulkReadersHere() {
  std::vector<FirstNumberReader> bulk;
  for (const FirstNumberReader reader : FirstNumberReadersHere()) {
    if (BulkCounterOf(reader) != nullptr) bulk.push_back(reader);
  }
  return bulk;
}

// `bytes` with its control characters as \xNN.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
      text += c;
    } else {
      constexpr char Hex[] = "0123456789abcdef";
      text += std::string("\\x") + Hex[(c >> 4) & 0xf] + Hex[c & 0xf];
    }
  }
  return text;
}

const char* NameOf(FirstNumberReader reader) { return reader == FirstNumberReader::Avx2 ? "AVX2" : "plain"; }

// Bytes that end exactly where a page the process may not read begins: a
// reader that looks one byte past the data faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes.size() + page - 1) / page + 1;
    size_ = pages * page;
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapped, MAP_FAILED);
    base_ = static_cast<char*>(mapped);
    EXPECT_EQ(mprotect(base_ + size_ - page, page, PROT_NONE), 0);
    end_ = base_ + size_ - page;
    begin_ = end_ - bytes.size();
    std::memcpy(begin_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(base_, size_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  [[nodiscard]] const char* Begin() const { return begin_; }
  [[nodiscard]] const char* End() const { return end_; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
  char* begin_ = nullptr;
  char* end_ = nullptr;
};

// A usual line and the first number it stands for.
struct Usual {
  std::string line;
  std::int16_t value;
};

// Usual lines of every shape the bulk readers take, lengths chosen so that
// the lines' starts fall on many offsets of a 64-byte block.
std::vector<Usual> UsualLines() {
  return {
      {Marker, -1},
      {"80 CANDIDATO UM 40/21/5/14\r\n", 80},
      {"0 X 0/0/0/0\r\n", 0},
      {"114 " + std::string(37, 'N') + " 50/26/6/32\r\n", 114},
      {"127 A\r\n", 127},
      {"-128 A\r\n", -128},
      {"-0 B\r\n", 0},
      {"0000007 C\r\n", 7},
      {"5\n", 5},
      {"6\r7\r\n", 6},
      {"9\tT 1/1/1/1\r\n", 9},
      {"3 " + std::string(300, 'L') + "\r\n", 3},  // its line feed several blocks on
      {"42\r\n", 42},
      {"12 " + std::string(61, 'E') + "\r\n", 12},
  };
}

// Lines the bulk readers must leave to the word-by-word reader.
const char* const Others[] = {
    " 5 A\r\n",       "\t5 A\r\n",     "\r\n",           "\n",           "+5 A\r\n",   "$1F A\r\n",
    "12345678 A\r\n", "128 A\r\n",     "-129 A\r\n",     "32767 A\r\n",  "12a A\r\n",  "- A\r\n",
    "--5 A\r\n",      "x5\r\n",        "5\x1a\r\n",      "5-\r\n",       "1234567x\r\n", "\x1a",
};

TEST(FirstNumberReaders, BulkReadersTakeTheUsualLinesAndLeaveTheOthers) {
  const std::vector<Usual> usual = UsualLines();
  for (const FirstNumberReader reader : BulkReadersHere()) {
    SCOPED_TRACE(NameOf(reader));
    const BulkCounter count = BulkCounterOf(reader);
    for (const char* other : Others) {
      SCOPED_TRACE("before " + Printable(other));
      // The usual lines three times over, the other line, then usual lines
      // enough that the other line is far from the end.
      std::string bytes;
      std::array<std::uint64_t, 256> expected{};
      std::uint64_t lines = 0;
      for (int round = 0; round < 3; ++round) {
        for (const Usual& line : usual) {
          bytes += line.line;
          ++expected[static_cast<std::size_t>(line.value + 128)];
          ++lines;
        }
      }
      const std::size_t otherAt = bytes.size();
      bytes += other;
      for (int i = 0; i < 20; ++i) bytes += Marker;
      const GuardedBytes data(bytes);
      std::array<std::uint64_t, 256> counts{};
      BulkLines taken;
      const char* stopped = count(data.Begin(), data.End(), data.End(), counts.data(), taken);
      EXPECT_EQ(stopped - data.Begin(), static_cast<std::ptrdiff_t>(otherAt));
      EXPECT_EQ(taken.lines, lines);
      EXPECT_EQ(taken.last, usual.back().value);
      EXPECT_EQ(counts, expected);
    }
  }
}

// Only usual lines: every line whose line feed lies more than 64 bytes
// before the data's end is taken, whole lines only, and nothing is read past
// the end (the page after it faults); lines that begin at or after the
// limit of line starts are left.
TEST(FirstNumberReaders, BulkReadersTakeWholeLinesUpToTheirLimits) {
  const std::vector<Usual> usual = UsualLines();
  for (const FirstNumberReader reader : BulkReadersHere()) {
    SCOPED_TRACE(NameOf(reader));
    const BulkCounter count = BulkCounterOf(reader);
    // Each first line shifts the others by one byte more.
    for (std::size_t shift = 0; shift < 70; ++shift) {
      SCOPED_TRACE("shifted by " + std::to_string(shift));
      std::string bytes = "1 " + std::string(shift, 'S') + "\r\n";
      std::vector<std::size_t> lineEnds{bytes.size()};  // just past each line feed
      std::vector<std::int16_t> values{1};
      for (int round = 0; round < 4; ++round) {
        for (const Usual& line : usual) {
          bytes += line.line;
          lineEnds.push_back(bytes.size());
          values.push_back(line.value);
        }
      }
      bytes += "77 NO LINE END";
      const GuardedBytes data(bytes);
      const auto endsAt = [&](std::size_t offset) {
        return std::find(lineEnds.begin(), lineEnds.end(), offset) != lineEnds.end();
      };
      for (const std::size_t startsLimit : {bytes.size(), lineEnds[lineEnds.size() / 2], lineEnds[3] - 1}) {
        std::array<std::uint64_t, 256> counts{};
        BulkLines taken;
        const char* limit = data.Begin() + startsLimit;
        const auto stopped = static_cast<std::size_t>(
            count(data.Begin(), limit, data.End(), counts.data(), taken) - data.Begin());
        ASSERT_TRUE(endsAt(stopped) || stopped == 0) << stopped;
        // Every line taken was counted, and its value was its own.
        std::array<std::uint64_t, 256> expected{};
        std::uint64_t lines = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < lineEnds.size() && lineEnds[i] <= stopped; ++i) {
          ++expected[static_cast<std::size_t>(values[i] + 128)];
          ++lines;
          start = lineEnds[i];
        }
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(taken.lines, lines);
        if (lines > 0) {
          EXPECT_EQ(taken.last, values[lines - 1]);
          const std::size_t lastStart = lines > 1 ? lineEnds[lines - 2] : 0;
          EXPECT_LT(lastStart, startsLimit) << "a line that begins past the limit was taken";
        }
        // It went as far as it may: the next line begins at the limit, or its
        // line feed is within 64 bytes of the end (the line without one
        // included).
        const std::size_t nextEnd = lines < lineEnds.size() ? lineEnds[lines] : bytes.size() + 1;
        EXPECT_TRUE(start >= startsLimit || nextEnd > bytes.size() - 64) << start << " " << nextEnd;
      }
    }
  }
}

// Registers whose lines fall on the edges of windows, ranges and 64-byte
// blocks, with the lines the bulk readers leave among many they take, read
// through every reader and many cuts as the reference reads them.
std::vector<std::string> EdgeRegisters() {
  std::vector<std::string> registers;
  const std::vector<Usual> usual = UsualLines();
  std::string many;
  for (int round = 0; round < 40; ++round) {
    for (const Usual& line : usual) many += line.line;
  }
  for (std::size_t shift = 0; shift < 66; shift += 5) {
    registers.push_back(Marker + std::string(shift, ' ') + "\r\n" + many + "9 END");
  }
  for (const char* other : Others) registers.push_back(many + other + many);
  registers.push_back(many + "12a MALFORMED\r\n" + many);
  registers.push_back(many + "\r\n\r\n\r\n" + many + "\r\n");
  registers.push_back(many + std::string(4094, '0') + "62 A\r\n" + many);
  registers.push_back(many + "80 " + std::string(9000, 'N') + "\r\n" + many);
  registers.push_back(many.substr(0, 4090) + "\x1a" + many);
  registers.push_back(many + "6\x1a" + "2 A\r\n" + many);
  return registers;
}

TEST(FirstNumberReaders, RegistersAtEveryEdgeReadAsTheReferenceReadsThem) {
  const testing::DataDirectory directory;
  std::vector<Options> cuts;
  for (const unsigned threads : {1U, 3U}) {
    for (const std::size_t range : {std::size_t{63}, std::size_t{64}, std::size_t{1000}, std::size_t{1} << 20}) {
      for (const std::size_t window : {std::size_t{64}, std::size_t{100}, std::size_t{4096}, std::size_t{65536}}) {
        Options cut;
        cut.threads = threads;
        cut.rangeSize = range;
        cut.windowSize = window;
        cuts.push_back(cut);
      }
    }
  }
  int number = 0;
  for (const std::string& bytes : EdgeRegisters()) {
    SCOPED_TRACE("register " + std::to_string(number++));
    directory.Write("MVZ.DAD", bytes);
    const testing::RegisterReading expected = testing::RegisterReadByReference(directory);
    for (const Options& cut : cuts) {
      SCOPED_TRACE(std::to_string(cut.threads) + " threads, ranges of " + std::to_string(cut.rangeSize) +
                   ", windows of " + std::to_string(cut.windowSize));
      for (const FirstNumberReader reader : FirstNumberReadersHere()) {
        Options read = cut;
        read.firstNumbers = reader;
        const testing::RegisterReading got = testing::RegisterReadByEngine(directory, read);
        EXPECT_TRUE(got == expected) << static_cast<int>(reader) << ": " << testing::Describe(got)
                                     << "\nexpected: " << testing::Describe(expected);
      }
    }
  }
}

// The fastest reader is one this processor runs, and AVX2's is there only
// where the processor has it.
TEST(FirstNumberReaders, TheFastestReaderIsOneThisProcessorRuns) {
  const std::vector<FirstNumberReader> here = FirstNumberReadersHere();
  EXPECT_NE(std::find(here.begin(), here.end(), FastestFirstNumberReader()), here.end());
  EXPECT_NE(BulkCounterOf(FastestFirstNumberReader()), nullptr);
  EXPECT_EQ(BulkCounterOf(FirstNumberReader::ByWords), nullptr);
  const bool avx2 = std::find(here.begin(), here.end(), FirstNumberReader::Avx2) != here.end();
  EXPECT_EQ(BulkCounterOf(FirstNumberReader::Avx2) != nullptr, avx2);
}

}  // namespace
}  // namespace mvz::records::engine
