// The starting pair of --new: made whole, refused beside a file already
// there, and, whichever of its calls fails, nothing left behind and the
// call's own reason given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "mvz/records/register.hpp"

namespace mvz::testing {
namespace {

using records::StartingPairOutcome;
using system::CallKind;

// An empty folder of its own.
class EmptyFolder {
 public:
  // CreateStartingPair answers AlreadyThere when either name is taken, so both must be free before
  // a test can see a pair made.
  EmptyFolder() {
    dir_.Remove("MVZ.DAD");
    dir_.Remove("MVZ.SAI");
  }
  [[nodiscard]] const DataDirectory& Dir() const { return dir_; }
  // The order of a directory listing is unspecified and is not sorted here; the callers compare
  // with one name at most, or ask only whether the list is empty.
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  DataDirectory dir_;
};

TEST(StartingPair, IsAnEndMarkerAndARankingOfMinusOne) {
  const EmptyFolder folder;
  const StartingPairOutcome made = records::CreateStartingPair(folder.Dir().Fd());
  EXPECT_EQ(made.result, StartingPairOutcome::Result::Made);
  EXPECT_EQ(folder.Dir().Read("MVZ.DAD"), "-1       \r\n");
  EXPECT_EQ(folder.Dir().Read("MVZ.SAI"), " 1 -1\r\n");
}

TEST(StartingPair, IsNotMadeBesideEitherFile) {
  for (const std::string there : {"MVZ.DAD", "MVZ.SAI"}) {
    const EmptyFolder folder;
    folder.Dir().Write(there, "kept");
    const StartingPairOutcome made = records::CreateStartingPair(folder.Dir().Fd());
    EXPECT_EQ(made.result, StartingPairOutcome::Result::AlreadyThere) << there;
    EXPECT_EQ(made.name, there);
    // One name in the folder also shows that the refusal came without the other half of the pair
    // being left there.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{there});
    EXPECT_EQ(folder.Dir().Read(there), "kept");
  }
  // A link, even one that leads nowhere, stands at the name too.
  const EmptyFolder folder;
  // A look that followed the link would find no file and take the name for free; the listing below
  // shows the link itself, whatever it points to.
  std::filesystem::create_symlink("nowhere", folder.Dir().Path() / "MVZ.SAI");
  EXPECT_EQ(records::CreateStartingPair(folder.Dir().Fd()).result, StartingPairOutcome::Result::AlreadyThere);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"MVZ.SAI"});
}

TEST(StartingPair, LeavesNothingBehindWhicheverCallFails) {
  std::array<std::uint64_t, system::CallKinds> calls{};
  {
    const EmptyFolder folder;
    // Given no failures, the schedule only counts. It has to stand before the pair is made and be
    // asked before this block ends.
    const FailureSchedule counting;
    ASSERT_EQ(records::CreateStartingPair(folder.Dir().Fd()).result, StartingPairOutcome::Result::Made);
    for (int kind = 0; kind < system::CallKinds; ++kind) {
      calls[static_cast<std::size_t>(kind)] = counting.Calls(static_cast<CallKind>(kind));
    }
  }
  std::size_t cases = 0;
  for (const CallKind kind : {CallKind::Open, CallKind::Status, CallKind::Write, CallKind::Sync}) {
    // Calls are numbered from 1, so the last one counted is included: two writes are failed as
    // call 1, then as call 2. A kind that was never called gives no case.
    for (std::uint64_t call = 1; call <= calls[static_cast<std::size_t>(kind)]; ++call) {
      for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(NameOf(kind) + " call " + std::to_string(call) + ", " + std::strerror(error));
        // Each case needs a new folder, since files left by an earlier one would turn the outcome
        // into AlreadyThere.
        const EmptyFolder folder;
        StartingPairOutcome made;
        {
          const FailureSchedule schedule({{kind, call, {error}}});
          made = records::CreateStartingPair(folder.Dir().Fd());
        }
        EXPECT_EQ(made.result, StartingPairOutcome::Result::Failed);
        EXPECT_EQ(made.error, error);
        EXPECT_TRUE(made.name == "MVZ.DAD" || made.name == "MVZ.SAI" || made.name == ".") << made.name;
        EXPECT_TRUE(folder.Names().empty());
        ++cases;
      }
    }
  }
  // The folder's open, the two looks, the two opens, the two writes, three flushes.
  EXPECT_GE(cases, 2u * 10u);
}

TEST(StartingPair, AShortWriteIsTakenUpWhereItStopped) {
  const EmptyFolder folder;
  {
    // Continued writes are counted too: write 1 stops short, write 2 brings the rest of the first
    // file, write 3 begins the second file and stops short, and write 4 ends it.
    const FailureSchedule schedule({{CallKind::Write, 1, {0, true}}, {CallKind::Write, 3, {0, true}}});
    EXPECT_EQ(records::CreateStartingPair(folder.Dir().Fd()).result, StartingPairOutcome::Result::Made);
    EXPECT_EQ(schedule.FailuresGiven(), 2u);
  }
  EXPECT_EQ(folder.Dir().Read("MVZ.DAD"), "-1       \r\n");
  EXPECT_EQ(folder.Dir().Read("MVZ.SAI"), " 1 -1\r\n");
}

}  // namespace
}  // namespace mvz::testing
