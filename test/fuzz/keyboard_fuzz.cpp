// Random keystrokes and lines through the whole program, in-process: it must
// end at the end of its input without a crash, and both data files must still
// read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mvz/run_error.hpp"
#include "program_run.hpp"
#include "engine/engine.hpp"
#include "records/data_files.hpp"
#include "records/ranking.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One directory for every run, put back to the starting pair each time.
  static const mvz::testing::DataDirectory directory;
  directory.Write("MVZ.DAD", mvz::testing::StartingRegister);
  directory.Write("MVZ.SAI", mvz::testing::StartingRanking);
  directory.Remove("LPT1");
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  const auto run = mvz::testing::RunWholeProgram(typed, directory);
  // The ways a run may end with nothing but keys: the closing screen, the end
  // of the keys (100) or Ctrl-C (255).
  if (run.exitStatus != 0 && run.exitStatus != 100 && run.exitStatus != 255) std::abort();
  try {
    mvz::records::Ranking ranking(directory.Fd());
    mvz::records::LoadRanking(ranking);
    const mvz::system::FileHandle file = mvz::records::OpenDataFile(directory.Fd(), "MVZ.DAD", O_RDONLY);
    mvz::records::engine::Engine().CountRegister({file.Get(), directory.Fd(), "MVZ.DAD"});
  } catch (const mvz::RunError&) {
    std::abort();
  }
  return 0;
}
