// Random register and ranking contents through the program's one path: the
// rank position, the count and the rebuild of the ranking each give a
// result or run-time error 106, never a crash or a hang, and the new
// ranking reads back highest first.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data_directory.hpp"
#include "engine/engine.hpp"
#include "mvz/run_error.hpp"
#include "records/data_files.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking.hpp"
#include "records/ranking_place.hpp"
#include "reference_records.hpp"

namespace {

template <typename Read>
void ExpectResultOr106(Read read) {
  try {
    read();
  } catch (const mvz::RunError& error) {
    if (error.ExitStatus() != 106) std::abort();
  }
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
  for (std::int16_t total : {std::int16_t{0}, std::int16_t{57}, std::int16_t{114}}) {
    ExpectResultOr106([&] {
      mvz::records::Ranking ranking(folder);
      if (mvz::records::ComputeRankPosition(ranking, total) < 1) std::abort();
      if (mvz::records::LoadRanking(ranking) < 1) std::abort();
    });
  }
  ExpectResultOr106([&] {
    const mvz::system::FileHandle file = mvz::records::OpenDataFile(folder, "MVZ.DAD", O_RDONLY);
    mvz::records::engine::Engine engine;
    const auto counts = engine.CountRegister({file.Get(), folder, "MVZ.DAD"});
    if (counts.count < 0) std::abort();
    mvz::records::WriteNewRanking(engine, counts, mvz::records::FindRanking(folder).place, folder);
    // Read back by the plain readers: every score no higher than the one before.
    mvz::testing::reference::NumberReader ranking(directory.Read("MVZ.SAI"), "MVZ.SAI");
    std::int64_t lines = 0;
    for (int previous = 32767; !ranking.SeekEnd(); ++lines) {
      ranking.ReadInteger();
      const int score = ranking.ReadInteger();
      ranking.SkipLine();
      if (score > previous) std::abort();
      previous = score;
    }
    if (lines != counts.count) std::abort();
  });
  return 0;
}
