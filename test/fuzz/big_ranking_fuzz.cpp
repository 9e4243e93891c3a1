// The new ranking as a big folder's is written, for small registers: the
// thresholds of a big ranking and the size of its buffers are lowered so
// that a few lines take the path of a ranking of 64 MiB and more (its blocks
// set aside first, the buffers formatted by several threads at once and
// written in order by one), and the ranking written must be the reference
// writer's byte for byte.
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data_directory.hpp"
#include "engine/ranking_output.hpp"
#include "engine/register_counts.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/system/run_error.hpp"
#include "records/data_files.hpp"
#include "records/new_ranking_file.hpp"
#include "records/ranking_place.hpp"
#include "reference_records.hpp"

namespace {

namespace engine = mvz::records::engine;
namespace reference = mvz::testing::reference;

constexpr unsigned MostThreadsHere = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  // Kept from one input to the next, as a run keeps them from pass to pass.
  static engine::WorkerPool pool;
  static engine::Windows windows(MostThreadsHere);
  static engine::AlignedBuffer memory;
  // Four bytes choose the threads (the writer, the write-back and two or
  // more formatters), the buffer size, the write-back step and the size from
  // which a ranking is big; the rest is the register.
  if (size < 4) return 0;
  engine::Options options;
  options.threads = 4U + data[0] % (MostThreadsHere - 3U);
  options.bufferSize = 1U + data[1] % 64U;
  options.writeBackStep = 1 + data[2] % 256;
  options.bigRanking = 1U + data[3] % 128U;
  const std::string_view registerBytes(reinterpret_cast<const char*>(data + 4), size - 4);
  std::string expected;
  try {
    expected = reference::RankingBytes(reference::SortedDescending(reference::LoadRegisterTotals(registerBytes)));
  } catch (const mvz::RunError&) {
    return 0;  // a malformed register is the data-files target's
  }
  directory.Write("MVZ.DAD", registerBytes);
  directory.Write("MVZ.SAI", mvz::testing::StartingRanking);

  const int folder = directory.Fd();
  const mvz::system::FileHandle file = mvz::records::OpenDataFile(folder, "MVZ.DAD", O_RDONLY);
  const engine::RegisterCounts counts = engine::CountRegister(pool, windows, {file.Get(), folder, "MVZ.DAD"}, options, {}, {});
  const mvz::records::FoundRanking ranking = mvz::records::FindRanking(folder);
  {
    mvz::records::NewRankingFile written(ranking.place, folder);
    engine::WriteRanking(pool, memory, counts, written, options, {});
    written.ReplaceRanking();
  }
  const std::string got = directory.Read("MVZ.SAI");
  if (got != expected) {
    std::fprintf(stderr, "the new ranking differs (%zu bytes, the reference's %zu), from byte %zu\n", got.size(),
                 expected.size(),
                 static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                                          got.begin()));
    std::abort();
  }
  return 0;
}
