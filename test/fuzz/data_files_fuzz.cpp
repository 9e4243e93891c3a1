// Random register and ranking contents through the program's one path,
// against the plain reference readers and writer of test/records/reference/:
// the rank position and the count of candidates of three totals, and the
// rebuild of the ranking from the register. Each answer must be the
// reference's: the same number, or run-time error 106 naming the same line;
// the new ranking must be the reference writer's byte for byte, and where
// the register is malformed the old ranking must stay as it was.
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data_directory.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/system/run_error.hpp"
#include "reading_comparison.hpp"
#include "records/data_files.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "reference_records.hpp"

namespace {

using mvz::testing::Answer;
using mvz::testing::Describe;

void Finding(const char* what, const std::string& program, const std::string& reference) {
  std::fprintf(stderr, "%s differs:\n  program:   %s\n  reference: %s\n", what, program.c_str(), reference.c_str());
  std::abort();
}

// The bytes as a C string would show them, for a finding's report.
std::string Shown(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes.substr(0, 400)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  if (bytes.size() > 400) shown += "...";
  return shown;
}

// The rank position and the count as a run reads them: the rank through the
// handle opened at start-up, the count from the ranking at its place.
mvz::testing::RankingReading RankingReadByProgram(int folder, std::int16_t total) {
  mvz::testing::RankingReading reading;
  mvz::records::Ranking ranking(folder);
  reading.rank = Answer::From([&] { return mvz::records::ComputeRankPosition(ranking, total); });
  if (reading.rank->errorCode != 0) return reading;
  reading.count = Answer::From([&] { return mvz::records::LoadRanking(ranking); });
  return reading;
}

// The same by the reference readers, from the bytes the ranking was given.
mvz::testing::RankingReading RankingReadByReference(std::string_view bytes, std::int16_t total) {
  mvz::testing::RankingReading reading;
  reading.rank = Answer::From([&] { return mvz::testing::reference::ComputeRankPosition(bytes, total); });
  if (reading.rank->errorCode != 0) return reading;
  reading.count = Answer::From([&] { return mvz::testing::reference::LoadRanking(bytes); });
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  // The input is the register, a zero byte, then the ranking.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view registerBytes = input.substr(0, split);
  const std::string_view rankingBytes = split == std::string_view::npos ? input : input.substr(split + 1);
  directory.Write("MVZ.DAD", registerBytes);
  directory.Write("MVZ.SAI", rankingBytes);

  const int folder = directory.Fd();
  for (const std::int16_t total : {std::int16_t{0}, std::int16_t{57}, std::int16_t{114}}) {
    const mvz::testing::RankingReading got = RankingReadByProgram(folder, total);
    const mvz::testing::RankingReading expected = RankingReadByReference(rankingBytes, total);
    if (got != expected) Finding("rank position and count", Describe(got), Describe(expected));
  }

  // The rebuild: the register's totals, highest first, as the new ranking.
  std::vector<std::int16_t> totals;
  const Answer expectedCount = Answer::From([&] {
    totals = mvz::testing::reference::LoadRegisterTotals(registerBytes);
    return static_cast<std::int64_t>(totals.size());
  });
  const Answer gotCount = Answer::From([&] {
    const mvz::system::FileHandle file = mvz::records::OpenDataFile(folder, "MVZ.DAD", O_RDONLY);
    mvz::records::engine::Engine engine;
    const auto counts = engine.CountRegister({file.Get(), folder, "MVZ.DAD"});
    mvz::records::WriteNewRanking(engine, counts, mvz::records::FindRanking(folder).place, folder);
    return counts.count;
  });
  if (gotCount != expectedCount) Finding("the register's count", Describe(gotCount), Describe(expectedCount));
  const std::string written = directory.Read("MVZ.SAI");
  const std::string expected =
      expectedCount.errorCode != 0
          ? std::string(rankingBytes)  // nothing rewritten
          : mvz::testing::reference::RankingBytes(mvz::testing::reference::SortedDescending(std::move(totals)));
  if (written != expected) Finding("the ranking after the rebuild", Shown(written), Shown(expected));
  return 0;
}
