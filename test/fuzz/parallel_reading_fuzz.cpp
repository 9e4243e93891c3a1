// Random register and ranking contents read both ways: line after line by
// the plain readers, and in ranges by several threads. Any difference in a
// number, an error code or the line an error names is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../records/reading_comparison.hpp"
#include "data_directory.hpp"

namespace {

void ExpectSame(const mvz::testing::Reading& got, const mvz::testing::Reading& expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "%s differs:\n  in ranges:    %s\n  line by line: %s\n", what,
               mvz::testing::Describe(got).c_str(), mvz::testing::Describe(expected).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  // Four bytes choose the cut (threads, range size, window size) and the
  // total; the rest is the file, read as register and as ranking.
  if (size < 4) return 0;
  const mvz::records::ScanOptions cut{1U + data[0] % 7U, 1U + data[1] % 64U, 1U + data[2] % 32U};
  const std::int16_t totals[] = {-1, 57, static_cast<std::int16_t>(data[3] - 128)};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  directory.Write(mvz::records::RegisterFileName, bytes);
  directory.Write(mvz::records::RankingFileName, bytes);

  ExpectSame(mvz::testing::RegisterReadInRanges(directory.Fd(), cut),
             mvz::testing::RegisterReadSequentially(directory.Fd()), "register");
  for (const std::int16_t total : totals) {
    for (const auto needs : {mvz::records::RankingNeeds::RankPosition, mvz::records::RankingNeeds::CandidateCount,
                             mvz::records::RankingNeeds::Both}) {
      ExpectSame(mvz::testing::RankingReadInRanges(directory.Fd(), total, needs, cut),
                 mvz::testing::RankingReadSequentially(directory.Fd(), total, needs), "ranking");
    }
  }
  return 0;
}
