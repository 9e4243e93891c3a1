// The long passes over big files (counting the register, reading the
// ranking, writing the new ranking) ask now and then whether to stop, and a
// stop ends them at once, their helper threads with them: Ctrl-C and SIGTERM
// are heard during them as during a key wait.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <string>

#include "data_directory.hpp"
#include "engine/options.hpp"
#include "mvz/engine/engine.hpp"
#include "reading_comparison.hpp"
#include "records/new_ranking_file.hpp"
#include "records_testing.hpp"

namespace mvz::records::engine {
namespace {

using testing::DataDirectory;

struct Stopped {};

// Lines enough for many ranges and windows.
std::string ManyLines(const std::string& line, int count) {
  std::string bytes;
  bytes.reserve(line.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes += line;
  return bytes;
}

Options Cut() {
  Options cut;
  cut.threads = 4;
  cut.rangeSize = 1 << 16;
  cut.windowSize = 1 << 12;
  cut.bufferSize = 1 << 12;
  return cut;
}

RegisterCounts HalfAMillionOf80() {
  return {{{80, 500'000}}, 500'000};
}

TEST(LongPassStop, EndsEveryLongPass) {
  const DataDirectory directory;
  directory.Write("MVZ.DAD", ManyLines("80 ANA 1/2/3/4\r\n", 200'000));
  // No -1 line: the count reads the ranking to its end.
  directory.Write("MVZ.SAI", ManyLines(" 7 95\r\n", 300'000));
  const auto open = [&](const char* name) {
    return system::FileHandle(::open(testing::PathOf(directory, name).c_str(), O_RDONLY | O_CLOEXEC));
  };
  const struct {
    const char* what;
    std::function<void(const system::StopCheck&)> pass;
  } passes[] = {
      {"counting the register",
       [&](const system::StopCheck& stop) {
         const system::FileHandle file = open("MVZ.DAD");
         Engine(Cut()).CountRegister({file.Get(), directory.Fd(), "MVZ.DAD"}, stop);
       }},
      {"reading the ranking",
       [&](const system::StopCheck& stop) {
         const system::FileHandle file = open("MVZ.SAI");
         Engine(Cut()).SummarizeRanking({file.Get(), directory.Fd(), "MVZ.SAI"}, std::nullopt, stop);
       }},
      {"writing the new ranking",
       [&](const system::StopCheck& stop) {
         Engine engine(Cut());
         WriteNewRanking(engine, HalfAMillionOf80(), testing::RankingPlaceIn(directory), directory.Fd(), stop);
       }},
  };
  const std::string ranking = directory.Read("MVZ.SAI");
  for (const auto& p : passes) {
    SCOPED_TRACE(p.what);
    int asked = 0;
    p.pass([&] { ++asked; });
    EXPECT_GE(asked, 1) << "never asked whether to stop";
    EXPECT_THROW(p.pass([] { throw Stopped{}; }), Stopped);
    directory.Write("MVZ.SAI", ranking);  // as it was before the rebuild that finished
  }
  // A rebuild stopped part-way leaves the old ranking whole, and nothing else.
  int writes = 0;
  Engine engine(Cut());
  EXPECT_THROW(WriteNewRanking(engine, HalfAMillionOf80(), testing::RankingPlaceIn(directory), directory.Fd(),
                               [&] {
                                 if (++writes == 3) throw Stopped{};
                               }),
               Stopped);
  EXPECT_EQ(directory.Read("MVZ.SAI"), ranking);
  EXPECT_FALSE(directory.HoldsATemporaryRanking());
}

}  // namespace
}  // namespace mvz::records::engine
