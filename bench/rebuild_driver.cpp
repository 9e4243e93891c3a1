// Runs what a test run does once the sections are over (flow::RecordResult)
// on the data files of the current directory, for a candidate who scored
// the points given (the whole test's by default): the candidate line, the
// rank position and the count, the result screen, the end marker and the new
// ranking. For timing the records on their own; the real measure is a whole
// scripted run of the program (ranking_rebuild.sh).
//   mvz_rebuild_driver [LOGIC REASONING MEMORY KNOWLEDGE]
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "flow/program.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/printer.hpp"
#include "terminal/script_input.hpp"

namespace {

class Discard : public mvz::terminal::OutputSink {
 public:
  void Write(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace mvz;
  // The name, the print answer, the verdict's wait and the blank screen's.
  terminal::ScriptKeyInput keys("BENCH\nN\n.\n.\n");
  Discard screen;
  terminal::Console console(keys, screen);
  terminal::Printer printer("/dev/null");
  RunState state;
  try {
    records::Ranking ranking = flow::StartUp(state, AT_FDCWD);
    const bool given = argc == 5;
    state.logicScore = static_cast<std::int16_t>(given ? std::atoi(argv[1]) : 48);
    state.reasoningScore = static_cast<std::int16_t>(given ? std::atoi(argv[2]) : 39);
    state.memoryScore = static_cast<std::int16_t>(given ? std::atoi(argv[3]) : 7);
    state.knowledgeScore = static_cast<std::int16_t>(given ? std::atoi(argv[4]) : 20);
    flow::RecordResult(state, ranking, console, printer);
  } catch (const RunError& error) {
    std::fprintf(stderr, "%s %s\n", error.Message().c_str(), error.Diagnostic().c_str());
    return error.ExitStatus();
  }
  std::printf("position %lld of %lld candidates\n", static_cast<long long>(state.rankPosition),
              static_cast<long long>(state.candidateCount));
  return 0;
}
