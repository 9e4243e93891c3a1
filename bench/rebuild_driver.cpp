// Runs what a test run does to the records once the sections are over, on the
// data files of the current directory: the candidate line, the rank position
// and the count, the end marker, then the load, sort and rewrite of the
// ranking. For timing the records on their own; the real measure is a whole
// scripted run of the program (ranking_rebuild.sh).
#include <cstdio>
#include <string_view>

#include "flow/program.hpp"
#include "mvz/run_error.hpp"
#include "records/ranking_file.hpp"
#include "terminal/script_input.hpp"

namespace {

class Discard : public mvz::terminal::OutputSink {
 public:
  void Write(std::string_view) override {}
};

}  // namespace

int main() {
  using namespace mvz;
  terminal::ScriptKeyInput keys("BENCH\n\n");
  Discard screen;
  terminal::Console console(keys, screen);
  RunState state;
  try {
    flow::StartUp(state);
    state.logicScore = 40;
    state.reasoningScore = 21;
    state.memoryScore = 5;
    state.knowledgeScore = 14;
    state.totalScore = 80;
    flow::RegisterCandidate(state, console);
    state.rankPosition = records::ComputeRankPosition(state.RankingFile.Get(), state.totalScore);
    state.candidateCount = records::LoadRanking(state.RankingPlace);
    state.totalScore = -1;
    flow::AppendEndMarker(state, console);
  } catch (const RunError& error) {
    std::fprintf(stderr, "%s %s\n", error.Message().c_str(), error.Diagnostic().c_str());
    return error.ExitStatus();
  }
  std::printf("position %lld of %lld candidates\n", static_cast<long long>(state.rankPosition),
              static_cast<long long>(state.candidateCount));
  return 0;
}
