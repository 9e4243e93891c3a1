// A system without /proc, as the failure seam shows it to the program: a
// file found is opened again by its name, and only while the name still
// stands for the very file found; a folder is named as "its folder".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include <string>

#include "data_directory.hpp"
#include "failure_schedule.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/message_bytes.hpp"

namespace mvz::testing {
namespace {

using system::CallKind;

std::vector<PlannedFailure> NoProc() { return {{CallKind::ProcFolder, 1, {ENOENT}, true}}; }

std::string ContentOf(int fd) {
  std::string bytes(64, '\0');
  const ssize_t count = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return bytes;
}

TEST(WithoutProc, AFoundFileIsOpenedAgainByItsName) {
  DataDirectory dir;
  dir.Write("found", "the file found");
  const system::Lookup lookup = system::LookUpOnce(dir.Fd(), "found");
  ASSERT_TRUE(lookup.found);
  const FailureSchedule schedule(NoProc());
  const system::FileHandle file(system::OpenFound(*lookup.found, O_RDONLY));
  ASSERT_TRUE(file.IsOpen()) << std::strerror(errno);
  EXPECT_EQ(ContentOf(file.Get()), "the file found");
  EXPECT_GT(schedule.FailuresGiven(), 0u);  // /proc was asked for, and was not there
}

TEST(WithoutProc, ANameGivenToAnotherFileMeanwhileIsNotOpened) {
  DataDirectory dir;
  dir.Write("found", "the file found");
  const system::Lookup lookup = system::LookUpOnce(dir.Fd(), "found");
  ASSERT_TRUE(lookup.found);
  dir.Write("other", "planted");
  ASSERT_EQ(renameat(dir.Fd(), "other", dir.Fd(), "found"), 0);
  {
    const FailureSchedule schedule(NoProc());
    errno = 0;
    EXPECT_EQ(system::OpenFound(*lookup.found, O_RDONLY), -1);
    EXPECT_EQ(errno, ESTALE);
  }
  // With /proc the very file found is opened, whatever its name is now.
  const system::FileHandle file(system::OpenFound(*lookup.found, O_RDONLY));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(ContentOf(file.Get()), "the file found");
}

TEST(WithoutProc, AFolderIsNamedAsItsFolder) {
  DataDirectory dir;
  EXPECT_EQ(system::FolderName(dir.Fd()), system::QuotedName(dir.Path().string()));
  const FailureSchedule schedule(NoProc());
  EXPECT_EQ(system::FolderName(dir.Fd()), "its folder");
}

}  // namespace
}  // namespace mvz::testing
