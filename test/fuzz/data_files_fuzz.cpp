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

  mvz::RunState state;
  state.dataDirectory = directory.Fd();
  ExpectResultOr106([&] {
    mvz::records::LoadRegisterTotals(state.dataDirectory, state.scoreArray, state.registerCount);
    if (state.registerCount < 0 || static_cast<std::size_t>(state.registerCount) > state.scoreArray.size()) {
      std::abort();
    }
    mvz::records::SortDescending(state.scoreArray, state.registerCount);
    for (std::int64_t i = 1; i < state.registerCount; ++i) {
      if (state.scoreArray[static_cast<std::size_t>(i - 1)] < state.scoreArray[static_cast<std::size_t>(i)]) {
        std::abort();
      }
    }
  });
  ExpectResultOr106([&] {
    mvz::records::LoadRanking(state);
    if (state.candidateCount < 1) std::abort();
  });
  for (std::int16_t total : {std::int16_t{0}, std::int16_t{57}, std::int16_t{114}}) {
    ExpectResultOr106([&] {
      state.RankingFile = mvz::records::OpenDataFile(state.dataDirectory, mvz::records::RankingFileName, O_RDONLY);
      state.totalScore = total;
      mvz::testing::ScriptedConsole console("");
      console.Console().ClearScreen();
      mvz::records::ComputeRankPosition(state, console.Console());
      if (state.rankPosition < 1) std::abort();
    });
  }
  return 0;
}
