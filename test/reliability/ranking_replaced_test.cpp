// A ranking on a share that another machine's rebuild replaces while this
// run counts it: the file being read is gone from the server (the read
// fails with ESTALE), and the ranking now under the name is counted
// instead of ending the run with a read error.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>

#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/system/run_error.hpp"
#include "reference_records.hpp"

namespace mvz::testing {
namespace {

using system::CallKind;

TEST(RankingOnAShare, ReplacedWhileItIsCountedTheOneUnderItsNameIsCounted) {
  DataDirectory dir;
  dir.Write("MVZ.DAD", "-1       \r\n");
  dir.Write("MVZ.SAI", reference::RankingBytes(reference::SortedDescending({80, 57})));
  const std::string replacement = reference::RankingBytes(reference::SortedDescending({114, 80, 57}));
  dir.Write("MVZ.SAI.other", replacement);
  records::Ranking ranking(dir.Fd());
  const auto renameOver = [&dir] { ASSERT_EQ(renameat(dir.Fd(), "MVZ.SAI.other", dir.Fd(), "MVZ.SAI"), 0); };
  FailureSchedule schedule({{CallKind::Read, 1, {ESTALE}}});
  schedule.Meanwhile(renameOver);
  EXPECT_EQ(records::LoadRanking(ranking), reference::LoadRanking(replacement));
  EXPECT_EQ(schedule.FailuresGiven(), 1u);
}

TEST(RankingOnAShare, AFailedReadOfTheSameFileIsStillAReadError) {
  DataDirectory dir;
  dir.Write("MVZ.DAD", "-1       \r\n");
  dir.Write("MVZ.SAI", reference::RankingBytes(reference::SortedDescending({80, 57})));
  records::Ranking ranking(dir.Fd());
  const FailureSchedule schedule({{CallKind::Read, 1, {EIO}, /*andEveryLater=*/true}});
  EXPECT_THROW(records::LoadRanking(ranking), RunError);
}

}  // namespace
}  // namespace mvz::testing
