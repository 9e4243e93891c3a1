#include "post_test_chain.hpp"

#include <gtest/gtest.h>

#include "data_directory.hpp"

namespace mvz::testing {
namespace {

// Runs in one folder from the smallest starting pair, each checked by what
// the candidate is told and by the files it leaves.
TEST(PostTestChain, SuccessiveRunsKeepRegisterAndRankingInStep) {
  DataDirectory directory;
  const struct {
    const char* name;
    SectionScores scores;
    bool completes;
    std::int64_t rank;
    std::int64_t count;
    std::string registerAdds;
    std::string ranking;
  } runs[] = {
      {"UM", {40, 21, 5, 14}, true, 1, 1, "80 UM 40/21/5/14\r\n-1       \r\n", " 1 80\r\n 2 -1\r\n"},
      // A tie ranks after the earlier equal total.
      {"DOIS", {40, 21, 5, 14}, true, 2, 2, "80 DOIS 40/21/5/14\r\n-1       \r\n",
       " 1 80\r\n 2 80\r\n 3 -1\r\n 4 -1\r\n"},
      // Stopped on the result screen: the candidate line stays, unranked.
      {"TRES", {48, 39, 7, 20}, false, 1, 3, "114 TRES 48/39/7/20\r\n", " 1 80\r\n 2 80\r\n 3 -1\r\n 4 -1\r\n"},
      // The next run does not see that candidate, but its rebuild takes it in.
      {"", {10, 3, 0, 2}, true, 3, 3, "15  10/3/0/2\r\n-1       \r\n",
       " 1 114\r\n 2 80\r\n 3 80\r\n 4 15\r\n 5 -1\r\n 6 -1\r\n 7 -1\r\n"},
  };
  std::string register_(StartingRegister);
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const ChainOutcome outcome = RunPostTestChain(directory.Fd(), run.scores, run.name, run.completes);
    EXPECT_EQ(outcome.rankPosition, run.rank);
    EXPECT_EQ(outcome.candidateCount, run.count);
    register_ += run.registerAdds;
    EXPECT_EQ(directory.Read("MVZ.DAD"), register_);
    EXPECT_EQ(directory.Read("MVZ.SAI"), run.ranking);
  }
}

}  // namespace
}  // namespace mvz::testing

namespace mvz::testing {
namespace {

// After the end marker, the run's state holds what the blank screen's line
// wait took in place of the name, and -1 as its total, as the quiz leaves them.
TEST(PostTestChain, TheBlankScreensLineTakesTheNamesPlaceAndTheTotalIsMinusOne) {
  DataDirectory directory;
  directory.Write("MVZ.DAD", "-1       \r\n");
  directory.Write("MVZ.SAI", " 1 -1\r\n");
  RunState state;
  records::Ranking ranking = flow::StartUp(state, directory.Fd());
  state.logicScore = 2;
  ScriptedConsole keyboard(Typed({"ANA", "N", "ok", "whatever is typed"}));
  terminal::Printer printer("");
  flow::RecordResult(state, ranking, keyboard.Console(), printer);
  EXPECT_EQ(state.CandidateName, "whatever is typed");
  EXPECT_EQ(state.totalScore, -1);
}

}  // namespace
}  // namespace mvz::testing
