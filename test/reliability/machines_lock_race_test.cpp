// The lock between machines on a share whose server answers a link over a
// taken name with a plain refusal (EPERM, as sshfs shows it): a lock let go
// between the refused link and the look at its name looks like a share
// without links. Only a refusal every time is one.
#include <gtest/gtest.h>

#include <cerrno>

#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "mvz/system/run_error.hpp"
#include "records/machines_lock.hpp"

namespace mvz::testing {
namespace {

using system::CallKind;

TEST(MachinesLockOnAShare, ARefusedLinkWithTheLockJustLetGoIsTriedAgain) {
  DataDirectory dir;
  const FailureSchedule schedule({{CallKind::Link, 1, {EPERM}}});
  const records::MachinesLock lock(dir.Fd(), [](int) {}, 0);
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(schedule.FailuresGiven(), 1u);
}

TEST(MachinesLockOnAShare, ALinkRefusedEveryTimeIsAShareWithoutLinks) {
  DataDirectory dir;
  const FailureSchedule schedule({{CallKind::Link, 1, {EPERM}, /*andEveryLater=*/true}});
  try {
    const records::MachinesLock lock(dir.Fd(), [](int) {}, 0);
    ADD_FAILURE() << "the lock was made";
  } catch (const RunError& refusal) {
    EXPECT_EQ(refusal.Code(), ErrorCode::FileAccessDenied);
    EXPECT_NE(refusal.Diagnostic().find("Operation not permitted"), std::string::npos) << refusal.Diagnostic();
  }
}

}  // namespace
}  // namespace mvz::testing
