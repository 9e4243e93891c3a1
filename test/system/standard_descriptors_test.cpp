// Descriptors 0 to 2 closed at start are opened on /dev/null, so the next
// file opened never takes their numbers.
#include "mvz/system/standard_descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace mvz::system {
namespace {

// In a child: closes `closed`, makes the descriptors open, then reports
// through its exit status whether each of 0 to 2 is /dev/null where it was
// closed and a file opened next gets a number above 2.
[[noreturn]] void CloseThenMakeOpen(const std::vector<int>& closed) {
  struct stat null {};
  if (stat("/dev/null", &null) != 0) _exit(90);
  for (const int fd : closed) close(fd);
  if (!MakeStandardDescriptorsOpen()) _exit(91);
  for (const int fd : closed) {
    struct stat now {};
    if (fstat(fd, &now) != 0 || now.st_rdev != null.st_rdev || !S_ISCHR(now.st_mode)) _exit(92 + fd);
  }
  const int next = open("/dev/null", O_RDONLY);
  _exit(next > 2 ? 0 : 99);
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}, {}};
  for (const auto& closed : cases) {
    std::string what = "closed:";
    for (const int fd : closed) what += " " + std::to_string(fd);
    SCOPED_TRACE(what);
    EXPECT_EXIT(CloseThenMakeOpen(closed), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace mvz::system
