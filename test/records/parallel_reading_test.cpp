// The program's readers of the register and the ranking give what the plain
// reference readers give, number for number and error for error, however
// the file is cut into ranges and windows and however many threads share it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data_directory.hpp"
#include "engine/first_numbers.hpp"
#include "engine/line_scanner.hpp"
#include "engine/windows.hpp"
#include "reading_comparison.hpp"

namespace mvz::records::engine {
namespace {

using testing::DataDirectory;
using testing::Describe;

// Both names are used with the same bytes: the tests write each file's contents once as the
// register and once as the ranking, so a case shaped for one reader also meets the other.
constexpr std::string_view RegisterFileName = "MVZ.DAD";
constexpr std::string_view RankingFileName = "MVZ.SAI";

// Eleven bytes in all: the -1, seven blanks and the line end. In the cases it stands before,
// between and after candidate lines, so a reader must not take the first -1 it meets for the end
// of the register.
const std::string Marker = "-1       \r\n";

// The parentheses matter: braces would select the constructor that takes a list of characters
// instead of a count and a character.
std::string Repeated(char c, std::size_t times) { return std::string(times, c); }

// Files for both readers: the register's and the ranking's usual lines,
// and the damaged and odd ones a folder can end up with.
struct Case {
  const char* what;
  std::string bytes;
};

// No answer is written beside a case. The expected readings come from the reference readers, so a
// new odd file can be added here without working out its answers by hand.
std::vector<Case> Cases() {
  const std::string usualRegister = Marker + "80 ANA 40/21/5/14\r\n" + Marker + "62 BEA 1/2/3/4\r\n" + Marker;
  // The 80 at positions 2 and 3 gives a tie, and the two -1 entries at the end make the choice of
  // the first -1 matter.
  const std::string usualRanking = " 1 95\r\n 2 80\r\n 3 80\r\n 4 62\r\n 5 -1\r\n 6 -1\r\n";
  // Some literals are split on purpose: in "6\x1a" "2 B" the break keeps the digit 2 out of the
  // hexadecimal escape. The two cases of a long number word add "62" to 4094 and 4095 zeros, which
  // makes words of 4096 and 4097 characters. A bad word comes once before and once after a
  // character 26, since only what precedes that character is data.
  return {
      {"empty", ""},
      {"starting register", Marker},
      {"starting ranking", " 1 -1\r\n"},
      {"usual register", usualRegister},
      {"usual ranking", usualRanking},
      {"no final line end", usualRegister + "77 CAIO 1/1/1/1"},
      {"ranking without final line end", " 1 95\r\n 2 80"},
      {"blank lines everywhere", "\r\n\r\n" + Marker + "\r\n  \r\n\t\r\n80 A 1/1/1/1\r\n\r\n" + Marker},
      {"trailing blank line", usualRegister + "\r\n"},
      {"trailing blanks without line end", usualRegister + "  \t"},
      {"only blanks", "\r\n \r\n\t\t\r\n   "},
      {"line feeds only", "5\n6\n-1\n\n7\n"},
      {"carriage returns inside lines", "5\r6\r\n7\r\r\n-1\r\n"},
      {"tabs and several blanks", "\t 7\tX 1/2\r\n  -1   \r\n 1\t\t95\r\n"},
      {"number rule forms", "+5 A\r\n-0 B\r\n$1F C\r\n-$10 D\r\n007 E\r\n" + Marker},
      {"values across the 16-bit edges", "32767 A\r\n32768 B\r\n65535 C\r\n65536 D\r\n-32768 E\r\n2147483647 F\r\n" +
                                              Marker},
      {"character 26 at the start", "\x1a" + usualRegister},
      {"character 26 after a line end", Marker + "80 A 1/1/1/1\r\n\x1a" + "62 B\r\n" + Marker},
      {"character 26 inside a number", Marker + "6\x1a" "2 B 1/1/1/1\r\n" + Marker},
      {"character 26 in a name", Marker + "62 B\x1a 1/1/1/1\r\n" + Marker},
      {"character 26 at the end", usualRegister + "\x1a"},
      {"character 26 before a malformed word", usualRegister + "\x1a" + "x5 A\r\n"},
      {"malformed word before a character 26", usualRegister + "x5 A\r\n\x1a"},
      {"character 26 in a ranking", " 1 90\r\n\x1a 2 80\r\n 3 -1\r\n"},
      {"malformed first words", Marker + "80 A\r\nx5 B\r\n12a C\r\n" + Marker},
      {"lone sign", Marker + "- A\r\n" + Marker},
      {"lone dollar", Marker + "$ A\r\n" + Marker},
      {"too big", Marker + "2147483648 A\r\n" + Marker},
      {"malformed last line", usualRegister + "oops"},
      {"malformed later words only", Marker + "80 x y z\r\n 1 2 zz\r\n" + Marker},
      {"longest number word", Marker + Repeated('0', 4094) + "62 A\r\n" + Marker},
      {"number word one too long", Marker + Repeated('0', 4095) + "62 A\r\n" + Marker},
      {"huge word", Marker + Repeated('x', 4500) + " A\r\n" + Marker},
      {"huge name", Marker + "80 " + Repeated('N', 6000) + " 1/1/1/1\r\n" + Marker},
      {"huge score word in a ranking", " 1 " + Repeated('7', 5000) + "\r\n 2 -1\r\n"},
      {"one number per line", " 1\r\n95\r\n 2\r\n\r\n-1\r\n 3 -1\r\n"},
      {"positions and scores on separate lines throughout", "1\r\n95\r\n2\r\n80\r\n3\r\n-1\r\n4\r\n-1\r\n"},
      {"position at the very end", " 1 95\r\n 2"},
      {"position and blanks at the end", " 1 95\r\n 2\r\n\r\n  "},
      {"no -1 line", " 1 90\r\n 2 80\r\n"},
      {"-1 first", " 1 -1\r\n 2 95\r\n"},
      {"damaged positions", "99999 50\r\n 0 40\r\n-7 -1\r\n"},
      {"malformed position", " 1 90\r\n x 80\r\n 3 -1\r\n"},
      {"malformed score", " 1 90\r\n 2 x5\r\n 3 -1\r\n"},
      {"malformed score after the -1", " 1 90\r\n 2 -1\r\n 3 zz\r\n"},
      {"malformed third word", " 1 90 zz\r\n 2 -1 zz\r\n"},
      {"lowest scores", " 1 -32768\r\n 2 -2\r\n 3 -1\r\n"},
      {"positions of every length and end", "1234567 90\r\n12345678 80\r\n123456789 70\r\n1234567\t60\r\n"
                                              "7654321\r\n50\r\n1234567a 40\r\n0000000 30\r\n+123456 20\r\n"
                                              "99:9 10\r\n 7654321 -1\r\n"},
  };
}

// Only these three settings change; everything else in Options, the buffer size included, keeps
// its default.
Options Cut(unsigned threads, std::size_t range, std::size_t window) {
  Options cut;
  cut.threads = threads;
  cut.rangeSize = range;
  cut.windowSize = window;
  return cut;
}

// Cuts of a file into ranges and windows, from many tiny ones to one.
std::vector<Options> Cuts() {
  std::vector<Options> cuts;
  // With ranges of one byte every line crosses range borders, while 1 << 20 holds any file of
  // Cases() or RandomFile() whole, so the same bytes are read both in pieces and in one go.
  // Windows of 3 bytes are shorter than many words, which then run over several windows.
  const std::size_t ranges[] = {1, 2, 3, 7, 16, 1 << 20};
  const std::size_t windows[] = {3, 7, 64, 4096};
  // Declared outside the loops so that the choice of window carries on from one thread count to
  // the next instead of starting again.
  std::size_t window = 0;
  for (const unsigned threads : {1U, 2U, 3U, 7U}) {
    // Four thread counts by six ranges make 24 cuts. The window sizes take turns: one thread with
    // ranges of 1 byte gets index 0, windows of 3; two threads with the same range get index 6 % 4
    // = 2, windows of 64. Each range size thus meets two window sizes without every combination
    // being run.
    for (const std::size_t range : ranges) cuts.push_back(Cut(threads, range, windows[window++ % std::size(windows)]));
  }
  return cuts;
}

std::string CutName(const Options& cut) {
  return std::to_string(cut.threads) + " threads, ranges of " + std::to_string(cut.rangeSize) +
         ", windows of " + std::to_string(cut.windowSize);
}

// The totals a rank position is asked for, and none: the count alone.
const std::optional<std::int16_t> Totals[] = {-32768, -1, 0, 80, 114, std::nullopt};

std::string TotalName(std::optional<std::int16_t> total) {
  return total ? "total " + std::to_string(*total) : std::string("the count alone");
}

std::string ReaderName(FirstNumberReader reader) {
  switch (reader) {
    case FirstNumberReader::ByWords:
      return "the register read word by word";
    case FirstNumberReader::Plain:
      return "the register read in bulk, plain";
    case FirstNumberReader::Avx2:
      return "the register read in bulk, AVX2";
  }
  return "?";
}

// The register read by every reader this processor has, with `cut`.
void ExpectSameRegister(const DataDirectory& directory, const Options& cut,
                        const testing::RegisterReading& expected) {
  for (const FirstNumberReader reader : FirstNumberReadersHere()) {
    SCOPED_TRACE(ReaderName(reader));
    Options read = cut;
    read.firstNumbers = reader;
    const testing::RegisterReading got = testing::RegisterReadByEngine(directory, read);
    EXPECT_TRUE(got == expected) << "register: " << Describe(got) << "\nexpected: " << Describe(expected);
  }
}

// Every reading of `bytes`, as register and as ranking, both ways.
void ExpectSameReadings(const DataDirectory& directory, const std::string& bytes,
                        const std::vector<Options>& cuts) {
  directory.Write(RegisterFileName, bytes);
  directory.Write(RankingFileName, bytes);
  const testing::RegisterReading registerExpected = testing::RegisterReadByReference(directory);
  std::vector<testing::RankingReading> rankingExpected;
  for (const auto total : Totals) rankingExpected.push_back(testing::RankingReadByReference(directory, total));
  for (const Options& cut : cuts) {
    SCOPED_TRACE(CutName(cut));
    ExpectSameRegister(directory, cut, registerExpected);
    std::size_t next = 0;
    for (const auto total : Totals) {
      const testing::RankingReading& expected = rankingExpected[next++];
      const testing::RankingReading got = testing::RankingReadByEngine(directory, total, cut);
      EXPECT_TRUE(got == expected) << "ranking, " << TotalName(total) << ": " << Describe(got)
                                   << "\nexpected: " << Describe(expected);
    }
  }
}

TEST(ParallelReading, DamagedAndOddFilesReadAsTheyDoLineByLine) {
  const DataDirectory directory;
  // Made once and used for all cases: each case is given to the engine in 24 cuts, with six
  // ranking calls for each.
  const std::vector<Options> cuts = Cuts();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    ExpectSameReadings(directory, c.bytes, cuts);
  }
}

// The answers the rules give for a few of the cases, so that a fault both
// ways share is caught too.
TEST(ParallelReading, AnswersOnKnownFiles) {
  const DataDirectory directory;
  // The line " 1 90\r\n" has 7 bytes, so ranges of 5 split every such line, and a window of 7
  // holds just one of them.
  const Options cut = Cut(3, 5, 7);
  const struct {
    const char* what;
    std::string bytes;
    // In these cases one less than the number of lines that are not blank and come before any
    // character 26: five lines give 4, a single line gives 0. In the last case the blank line is
    // left out, so 1, 90, 2 and -1 give 3.
    std::int64_t registerCount;
    std::int16_t total;
    // The number of the first entry whose score is below the total, or one past the last entry.
    // For 75 in 90 75 75 -1 -1 that is 4, since equal scores keep their place ahead; for 91 it is
    // 1.
    std::int64_t rank;
    // The number of the first entry that scores -1, or one past the last entry where there is
    // none: 90 and 80 alone give 3.
    std::int64_t count;
  } cases[] = {
      {"ranking 90 75 75 -1 -1, a tie", " 1 90\r\n 2 75\r\n 3 75\r\n 4 -1\r\n 5 -1\r\n", 4, 75, 4, 4},
      {"a total above all", " 1 90\r\n 2 75\r\n 3 75\r\n 4 -1\r\n 5 -1\r\n", 4, 91, 1, 4},
      {"starting pair", " 1 -1\r\n", 0, 0, 1, 1},
      {"no -1 line, no line end", " 1 90\r\n 2 80", 1, 50, 3, 3},
      {"character 26 ends the data", " 1 90\r\n\x1a 2 80\r\n 3 -1\r\n", 0, 50, 2, 2},
      {"scores on their own lines", "1\r\n90\r\n\r\n2\r\n-1\r\n", 3, 50, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    directory.Write(RegisterFileName, c.bytes);
    directory.Write(RankingFileName, c.bytes);
    const testing::RegisterReading registerGot = testing::RegisterReadByEngine(directory, cut);
    // The whole answer is compared, with error code 0 and an empty diagnostic, so the right number
    // with an error beside it still fails.
    EXPECT_EQ(registerGot.count, (testing::Answer{c.registerCount, 0, {}})) << Describe(registerGot);
    const testing::RankingReading both = testing::RankingReadByEngine(directory, c.total, cut);
    EXPECT_EQ(both.rank, (testing::Answer{c.rank, 0, {}})) << Describe(both);
    EXPECT_EQ(both.count, (testing::Answer{c.count, 0, {}})) << Describe(both);
  }
}

TEST(ParallelReading, ErrorNamesTheSameLineAsTheLineByLineReader) {
  const DataDirectory directory;
  // The malformed word on line 5 lies in the fourth of several ranges.
  const std::string bytes = " 1 90\r\n 2 80\r\n 3 70\r\n 4 60\r\n 5 x5\r\n 6 -1\r\n";
  // Each line has 7 bytes and the ranges below have 6, so the bad word begins at byte 31, in a
  // later range than the start of the file. The line number 5 therefore depends on line ends that
  // lie in earlier ranges.
  directory.Write(RegisterFileName, bytes);
  directory.Write(RankingFileName, bytes);
  for (const unsigned threads : {1U, 2U, 3U, 7U}) {
    SCOPED_TRACE(threads);
    const testing::RankingReading got = testing::RankingReadByEngine(directory, 50, Cut(threads, 6, 5));
    // ASSERT, because the lines after it look inside the optional, which must hold an answer
    // first.
    ASSERT_TRUE(got.rank.has_value());
    EXPECT_EQ(got.rank->errorCode, 106);
    EXPECT_EQ(got.rank->diagnostic, "MVZ.SAI line 5: \"x5\" is not a number; mend or remove that line");
    // The rank position stops at 60 < 61 on line 4, before the bad word; the
    // count, which needs a -1, meets it.
    const testing::RankingReading rank = testing::RankingReadByEngine(directory, 61, Cut(threads, 6, 5));
    EXPECT_EQ(rank.rank, (testing::Answer{4, 0, {}})) << Describe(rank);
    ASSERT_TRUE(rank.count.has_value());
    EXPECT_EQ(rank.count->errorCode, 106) << Describe(rank);
    EXPECT_NE(rank.count->diagnostic.find("MVZ.SAI line 5:"), std::string::npos) << rank.count->diagnostic;
  }
}

// Random files built from the pieces data files are made of, good and bad.
std::string RandomFile(std::mt19937& random) {
  // Pieces are joined with nothing between them, so they also form words that are not listed: "80"
  // and "62" give 8062, "-" and "10" give -10. The line end is listed three times among the 30
  // pieces, so about one pick in ten ends a line.
  static const std::vector<std::string> pieces = {
      "80", "62", "-1", "0", "114", "95", " ", "  ", "\t", "\r\n", "\r\n", "\r\n", "\n", "\r",
      "CANDIDATO", "1/2/3/4", "x5", "-", "$1F", "+7", "32768", "65535", "2147483648", "\x1a",
      std::string(70, '9'), std::string(4096, '0'), std::string(4100, '1'), " 1", "10", "100",
  };
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  // Counts picks, not bytes, and includes 0, so an empty file can come up too.
  std::uniform_int_distribution<int> length(0, 80);
  std::string bytes;
  for (int i = length(random); i > 0; --i) {
    const std::string& next = pieces[piece(random)];
    // Character 26, the damaged and the huge words rarely, so that most
    // files read on and stay small.
    const bool rare = next == "\x1a" || next == "x5" || next == "-" || next == "2147483648" || next.size() > 100;
    // A rare piece is kept about one time in four. A pick that is dropped still uses up its turn,
    // so a file can hold fewer pieces than were drawn. The word of 70 nines is not over 100
    // characters and is not thinned out.
    if (rare && random() % 4 != 0) continue;
    bytes += next;
  }
  return bytes;
}

TEST(ParallelReading, RandomFilesReadAsTheyDoLineByLine) {
  const DataDirectory directory;
  // A fixed seed, so a failing file comes up again on the next run with the same standard library.
  std::mt19937 random(1995);
  std::vector<Options> cuts = Cuts();
  for (int file = 0; file < 120; ++file) {
    const std::string bytes = RandomFile(random);
    SCOPED_TRACE("file " + std::to_string(file) + ": " + bytes.substr(0, 200));
    // A few cuts per file, different ones each time.
    std::vector<Options> some;
    // The cuts are drawn from the same generator as the files, so a change in the number of draws
    // here also changes every file after the first. The same cut may be drawn twice.
    for (int i = 0; i < 3; ++i) some.push_back(cuts[random() % cuts.size()]);
    ExpectSameReadings(directory, bytes, some);
  }
}

// Files with holes (sparse files: no disk used for them). A hole reads as
// NUL bytes, which are no separators: it is all one word, with no line end.
// The program's readers jump over it where it can change nothing and must
// still give what reading it byte by byte gives.
struct SparseCase {
  const char* what;
  // Ranges no piece covers are never written, and that is what leaves the holes.
  std::vector<std::pair<off_t, std::string>> pieces;  // the data, at its offsets
  off_t size;                                          // the rest, up to here, a hole
};

// One mebibyte, far more than a usual file system block, so that the gap can really be left
// without disk space.
constexpr off_t Hole = 1 << 20;

std::vector<SparseCase> SparseCases() {
  // Where the hole falls decides what it does. Between "7" and "2 B" it joins both into one long
  // first word that is no number. Inside the name after "80 ANA" it only lengthens a register
  // line, though the same file read as a ranking has that word in the place of a score.
  return {
      {"a hole at the start", {{Hole, "\r\n5 A\r\n-1\r\n"}}, Hole + 12},
      {"a hole in the first word of a line", {{0, "5 A\r\n-1       \r\n7"}, {Hole, "2 B\r\n-1\r\n"}}, Hole + 10},
      {"a hole between two lines", {{0, "5 A\r\n"}, {Hole, "\r\n-1\r\n"}}, Hole + 6},
      {"a hole after a line's numbers", {{0, "5 A\r\n 1 90 "}, {Hole, "\r\n 2 -1\r\n"}}, Hole + 9},
      {"a hole for a ranking score", {{0, " 1 95\r\n 2 "}, {Hole, " 8\r\n 3 -1\r\n"}}, Hole + 11},
      {"a hole inside a long name", {{0, "80 ANA"}, {Hole, " 1/2/3/4\r\n-1\r\n"}}, Hole + 13},
      {"a hole to the end", {{0, " 1 95\r\n 2 -1\r\n-1\r\n"}}, 4 * Hole},
      {"holes and data in turn",
       {{0, " 1 95\r\n"}, {Hole, "\r\n 2 80 "}, {3 * Hole, "\r\n 3 -1\r\n"}},
       3 * Hole + 10},
      {"nothing but a hole", {}, 2 * Hole},
  };
}

// An ASSERT that fails here leaves only this function; the calling test records the failure and
// goes on.
void WriteSparse(const DataDirectory& directory, std::string_view name, const SparseCase& c) {
  const std::string path = (directory.Path() / name).string();
  // O_TRUNC drops the data of the previous case; without it old bytes would remain where this case
  // wants a hole.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  for (const auto& [offset, bytes] : c.pieces) {
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  }
  // Sets the exact size whatever the pieces reached. For "a hole to the end" it stretches a few
  // bytes of data to 4 MiB, and with no pieces at all the whole file is hole.
  ASSERT_EQ(ftruncate(fd, c.size), 0);
  close(fd);
}

TEST(ParallelReading, SparseFilesReadAsTheyDoLineByLine) {
  const DataDirectory directory;
  std::vector<Options> cuts = Cuts();
  cuts.push_back(Cut(4, 1 << 16, 1 << 18));
  for (const SparseCase& c : SparseCases()) {
    SCOPED_TRACE(c.what);
    WriteSparse(directory, RegisterFileName, c);
    WriteSparse(directory, RankingFileName, c);
    struct stat status {};
    ASSERT_EQ(stat((directory.Path() / RegisterFileName).c_str(), &status), 0);
    ASSERT_LT(static_cast<off_t>(status.st_blocks) * 512, status.st_size) << "no hole made here";
    const testing::RegisterReading registerExpected = testing::RegisterReadByReference(directory);
    const std::optional<std::int16_t> totals[] = {90, std::nullopt};
    std::vector<testing::RankingReading> rankingExpected;
    for (const auto total : totals) rankingExpected.push_back(testing::RankingReadByReference(directory, total));
    for (const Options& cut : cuts) {
      SCOPED_TRACE(CutName(cut));
      ExpectSameRegister(directory, cut, registerExpected);
      for (std::size_t i = 0; i < std::size(totals); ++i) {
        const testing::RankingReading got = testing::RankingReadByEngine(directory, totals[i], cut);
        EXPECT_TRUE(got == rankingExpected[i]) << "ranking, " << TotalName(totals[i]) << ": " << Describe(got)
                                               << "\nexpected: " << Describe(rankingExpected[i]);
      }
    }
  }
}

// The bytes this process has read so far, by the kernel's count.
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  // The file is made of pairs such as "rchar: 123", and reading by words leaves the colon on the
  // key. The count covers what read calls returned to the whole process, its helper threads
  // included, even when the data came from the cache.
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Files of 20 GB that are nearly all hole are read without reading the hole:
// the program's readers take a few windows of them, not gigabytes.
TEST(ParallelReading, HolesAreJumpedOverNotRead) {
  const DataDirectory directory;
  // The shift is done in off_t, as 20 << 30 would not fit in an int.
  constexpr off_t Huge = off_t{20} << 30;
  const struct {
    const char* what;
    SparseCase file;
    // Held as a function so that the reading runs only after the files are written, between the
    // two byte counts.
    std::function<testing::Answer()> read;
    std::string diagnostic;
  } cases[] = {
      {"a register of one line and a hole", {"", {{0, Marker + "80 A\r\n"}}, Huge},
       [&] { return testing::RegisterReadByEngine(directory, Options::ForThisMachine()).count; },
       "MVZ.DAD line 3: \"\\x00\\x00"},
      {"a ranking that is all hole", {"", {}, Huge},
       [&] { return *testing::RankingReadByEngine(directory, 90, Options::ForThisMachine()).rank; },
       "MVZ.SAI line 1: \"\\x00\\x00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSparse(directory, RegisterFileName, c.file);
    WriteSparse(directory, RankingFileName, c.file);
    // Taken after the files are written, so that only the reading counts, plus the few bytes of
    // the count itself.
    const std::uint64_t before = BytesReadSoFar();
    const testing::Answer got = c.read();
    const std::uint64_t read = BytesReadSoFar() - before;
    EXPECT_EQ(got.errorCode, 106) << Describe(got);
    EXPECT_TRUE(got.diagnostic.starts_with(c.diagnostic)) << got.diagnostic;
    // The limit is 64 MiB against files of 20 GiB, so even a small part of the hole read byte by
    // byte would go over it.
    EXPECT_LT(read, std::uint64_t{64} << 20) << "bytes read";
  }
}

// Each range reads its own bytes and only the few after it that finish its
// last line: a register of usual lines, cut the program's own way, costs
// about its size in reads, not a window more for every range.
TEST(ParallelReading, EveryByteIsReadOnceOrNearly) {
  const DataDirectory directory;
  std::string bytes = Marker;
  for (int i = 1; bytes.size() < (std::size_t{6} << 20); ++i) {
    bytes += std::to_string(i % 115) + " CANDIDATO " + std::to_string(i) + " 40/21/5/14\r\n" + Marker;
  }
  directory.Write(RegisterFileName, bytes);
  Options cut;  // the program's ranges and windows
  cut.threads = 4;
  const std::uint64_t before = BytesReadSoFar();
  const testing::RegisterReading got = testing::RegisterReadByEngine(directory, cut);
  const std::uint64_t read = BytesReadSoFar() - before;
  const testing::RegisterReading expected = testing::RegisterReadByReference(directory);
  EXPECT_EQ(got.count, expected.count) << Describe(got.count);
  EXPECT_EQ(got.values, expected.values);
  EXPECT_LE(read, bytes.size() + bytes.size() / 20) << "bytes read of " << bytes.size();
}

// A file that is shorter than the size it had when its reading began ends
// where it now ends; nothing faults.
TEST(ParallelReading, FileShorterThanItsSizeEndsWhereItEnds) {
  const DataDirectory directory;
  // Thirty-two bytes: four lines, the last without a line end, so that the end of the file must
  // also end a word.
  const std::string bytes = Marker + "80 A\r\n" + Marker + "62 B";
  directory.Write(RegisterFileName, bytes);
  const system::FileHandle file(open(testing::PathOf(directory, RegisterFileName).c_str(), O_RDONLY | O_CLOEXEC));
  const AlignedBuffer window(4);
  // First the true size of 32, then 1032, which stands for a file that was cut after its size was
  // taken. Both must give the same words and line ends.
  for (const off_t claimed : {static_cast<off_t>(bytes.size()), static_cast<off_t>(bytes.size() + 1000)}) {
    const system::NamedFile named{file.Get(), directory.Fd(), RegisterFileName};
    LineScanner scanner(PassOver::Of(named, claimed), window.Data(), window.Size());
    std::vector<std::string> firstWords;
    const RangeScan scan = scanner.Scan<1>(0, claimed, [&](const ScannedLine& line) {
      // The text is copied into a string of its own, since the window is filled again as the scan
      // moves on. A line without words gives an empty string instead of asking for a word it does
      // not have.
      firstWords.emplace_back(line.words > 0 ? line.Text(0) : "");
      return true;
    });
    EXPECT_EQ(firstWords, (std::vector<std::string>{"-1", "80", "-1", "62"}));
    // Three, not four: "62 B" is handed over as a line but has no line end to count, and the
    // missing 1000 bytes add none.
    EXPECT_EQ(scan.lineEnds, 3U);
    EXPECT_FALSE(scan.markFound);
  }
}

}  // namespace
}  // namespace mvz::records::engine
