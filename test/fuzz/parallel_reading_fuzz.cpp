// Random register and ranking contents read both ways: by the program's
// engine, in ranges shared by threads (the register through one of its
// readers, chosen by the input), and by the plain reference readers.
// Any difference in a number, an error code or the line an error names is a
// finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "data_directory.hpp"
#include "engine/first_numbers.hpp"
#include "reading_comparison.hpp"

namespace {

template <typename Reading>
void ExpectSame(const Reading& got, const Reading& expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "%s differs:\n  program:   %s\n  reference: %s\n", what, mvz::testing::Describe(got).c_str(),
               mvz::testing::Describe(expected).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  // The threads and their windows are kept from one input to the next, as a
  // run keeps them from pass to pass: starting them is most of an input's
  // time otherwise.
  static mvz::testing::EngineThreads threads;
  // Four bytes choose the cut (threads, range size, window size) and the
  // total; the rest is the file, read as register and as ranking.
  if (size < 4) return 0;
  mvz::records::engine::Options cut;
  cut.threads = 1U + data[0] % 7U;
  cut.rangeSize = 1U + data[1] % 64U;
  // Tiny windows cut every line; bigger ones let the bulk readers of the
  // register take the usual lines many at a time.
  cut.windowSize = data[2] < 128 ? 1U + data[2] % 32U : 64U + (data[2] - 128U) * 9U;
  const std::optional<std::int16_t> totals[] = {-1, 57, static_cast<std::int16_t>(data[3] - 128), std::nullopt};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  directory.Write("MVZ.DAD", bytes);
  directory.Write("MVZ.SAI", bytes);

  // The register through one of the readers this processor has, which the
  // first byte chooses too: word by word, or in bulk, plain or (where the
  // processor has it) AVX2. One reader an input keeps the target fast, and
  // the inputs that differ only there take every reader over the same file.
  const auto readers = mvz::records::engine::FirstNumberReadersHere();
  cut.firstNumbers = readers[(data[0] / 7U) % readers.size()];
  ExpectSame(mvz::testing::RegisterReadByEngine(directory, cut, threads),
             mvz::testing::RegisterReadByReference(directory), "register");
  for (const auto total : totals) {
    ExpectSame(mvz::testing::RankingReadByEngine(directory, total, cut, threads),
               mvz::testing::RankingReadByReference(directory, total), "ranking");
  }
  return 0;
}
