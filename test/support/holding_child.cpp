/*
 * Two pipes join parent and forked child: a byte up says the child holds, end of file down lets it
 * go.
 */
#include "holding_child.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace mvz::testing {

HoldingChild::HoldingChild(const std::function<bool()>& take) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // A copy left open here would keep the child's own read from ever ending.
    close(release[1]);
    if (!take() || write(ready[1], "h", 1) != 1) _exit(1);
    char c = 0;
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  pollfd held{ready[0], POLLIN, 0};
  char c = 0;
  // A hangup also makes poll return 1, so only the byte read counts as held.
  held_ = pid_ > 0 && poll(&held, 1, 10000) == 1 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
}

void HoldingChild::Release() {
  // Must come before waitpid, which would otherwise wait on a child still reading.
  if (release_ >= 0) close(release_);
  release_ = -1;
  if (pid_ <= 0) return;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace mvz::testing
