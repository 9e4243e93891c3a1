// Random register and ranking contents through their readers: each read
// gives a result or run-time error 106, never a crash or a hang.
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data_directory.hpp"
#include "mvz/run_error.hpp"
#include "mvz/run_state.hpp"
#include "records/data_files.hpp"
#include "records/ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "records/register_file.hpp"
#include "scripted_console.hpp"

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
  directory.Write(mvz::records::RegisterFileName, registerBytes);
  directory.Write(mvz::records::RankingFileName, rankingBytes);

  const int dataDirectory = directory.Fd();
  ExpectResultOr106([&] {
    mvz::ScoreArray scores;
    std::int64_t count = 0;
    mvz::records::LoadRegisterTotals(dataDirectory, scores, count);
    if (count < 0 || static_cast<std::size_t>(count) > scores.size()) std::abort();
    mvz::records::SortDescending(scores, count);
    for (std::int64_t i = 1; i < count; ++i) {
      if (scores[static_cast<std::size_t>(i - 1)] < scores[static_cast<std::size_t>(i)]) std::abort();
    }
  });
  ExpectResultOr106([&] {
    if (mvz::records::LoadRanking(mvz::records::FindRanking(dataDirectory).place) < 1) std::abort();
  });
  for (std::int16_t total : {std::int16_t{0}, std::int16_t{57}, std::int16_t{114}}) {
    ExpectResultOr106([&] {
      const mvz::FileHandle ranking =
          mvz::records::OpenDataFile(dataDirectory, mvz::records::RankingFileName, O_RDONLY);
      if (mvz::records::ComputeRankPosition(ranking.Get(), total) < 1) std::abort();
    });
  }
  return 0;
}
