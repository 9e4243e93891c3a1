/*
 * Reports waits as text lines on a descriptor named in the environment. FromEnvironment hands back
 * a default beacon for a value that is unfit, and Tell writes nothing while fd_ is negative.
 */
#include "mvz/terminal/wait_beacon.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "mvz/system/system_calls.hpp"
#include "mvz/system/terminal_calls.hpp"

namespace mvz::terminal {

WaitBeacon WaitBeacon::FromEnvironment() {
  const char* named = std::getenv("MVZ_WAIT_BEACON");
  if (named == nullptr) return {};
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  // The whole value must be a number: "7x" stops at the x and is refused, as are the standard
  // streams 0 to 2.
  if (end == named || *end != '\0' || fd <= 2 || fd > 1 << 20) return {};
  const int flags = system::StatusFlagsOf(static_cast<int>(fd));
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return {};
  // Never a wait of its own, and nothing a child would inherit.
  if (!system::MakeNonBlockingAndPrivate(static_cast<int>(fd))) return {};
  return WaitBeacon(static_cast<int>(fd));
}

void WaitBeacon::Tell(char kind) const {
  if (fd_ < 0) return;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%c %llu %llu\n", kind,
                                   static_cast<unsigned long long>(written_), static_cast<unsigned long long>(read_));
  if (length > 0) (void)system::WriteAll(fd_, std::string_view(line, static_cast<std::size_t>(length)));
}

}  // namespace mvz::terminal
