// The program's answer to the failure seam: every call is made. A file of
// its own, so that a test program that links its own answer leaves this one
// out of the link.
#include "system/call_seam.hpp"

namespace mvz::system {

std::optional<InjectedFailure> InjectedFailureFor(CallKind) { return std::nullopt; }

}  // namespace mvz::system
