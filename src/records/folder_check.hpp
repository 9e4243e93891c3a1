// Before a test begins: can this folder record it? A candidate must not
// answer four sections only to learn that the result cannot be kept.
#pragma once

#include "mvz/run_state.hpp"

namespace mvz::records {

// Ends the run with run-time error 5, and a line for standard error that
// names what is missing and how to mend it, unless this user can append to
// the register and replace the ranking found at start-up: the register opens
// for reading and writing, the ranking's folder is writable by them (in a
// sticky folder the ranking or the folder is theirs too), the ranking itself
// is writable, and a lock file MVZ.LCK, if there is one, is a regular file
// this user may open that lets nobody in who may not write the register.
void CheckFolderCanRecord(const RunState& state);

}  // namespace mvz::records
