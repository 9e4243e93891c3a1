// Random keystrokes and lines through the whole program, in-process: it must
// end at the end of its input without a crash, and both data files must still
// read back. Nobody looks at the screen here, so the console renders no frame:
// the renderer has tests of its own, and a frame per wait would be most of
// the time spent.
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data_directory.hpp"
#include "flow/program.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"
#include "records/data_files.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"

namespace {

class Unwatched : public mvz::terminal::OutputSink {
 public:
  void Write(std::string_view /*bytes*/) override {}
  [[nodiscard]] bool ShowsFrames() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One directory for every run, put back to the starting pair each time.
  static const mvz::testing::DataDirectory directory;
  directory.Write("MVZ.DAD", mvz::testing::StartingRegister);
  directory.Write("MVZ.SAI", mvz::testing::StartingRanking);
  directory.Remove("LPT1");

  mvz::terminal::ScriptKeyInput keys(std::string_view(reinterpret_cast<const char*>(data), size));
  Unwatched screen;
  mvz::terminal::Console console(keys, screen);
  mvz::terminal::Printer printer((directory.Path() / "LPT1").string());
  mvz::RunState state;
  mvz::testing::StringOutput diagnostics;
  const int status = mvz::flow::RunToTheEnd(state, console, printer, diagnostics, directory.Fd()).exitStatus;
  // The ways a run may end with nothing but keys: the closing screen, the end
  // of the keys (100) or Ctrl-C (255).
  if (status != 0 && status != 100 && status != 255) std::abort();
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
