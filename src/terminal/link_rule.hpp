// Which symbolic links a run follows in a folder others may write to: the
// kernel's protected_symlinks rule, applied in every folder whatever the
// machine's setting. A link is followed only when it belongs to the user
// running the program or to the folder's owner; anyone else's link could
// point the program at a file of the candidate's it has no business with.
#pragma once

#include <sys/types.h>

#include <optional>

namespace mvz::terminal {

// The owner of the link `name` in `directory` (an open folder or AT_FDCWD)
// when it is a link that may not be followed; nothing when it may be (or is
// no link at all).
std::optional<uid_t> UntrustedLinkOwner(int directory, const char* name);

}  // namespace mvz::terminal
