#include "mvz/system/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mvz::system {

std::optional<ReopenedDescriptors> MakeStandardDescriptorsOpen() {
  ReopenedDescriptors reopened;
  bool* const flags[] = {&reopened.input, &reopened.output, &reopened.errors};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return std::nullopt;
    }
    *flags[fd] = true;
  }
  return reopened;
}

}  // namespace mvz::system
