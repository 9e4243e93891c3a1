// Adding a line to the register: the whole line or nothing, on the disk
// before the run shows what follows from it, and with no lock (but for the
// cut at a DOS end mark): other candidates may add theirs at the same
// moment, and nobody's lock can keep a result out.
#pragma once

#include <string_view>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records {

// Appends `line` (which carries its own line end) to the register open for
// reading and writing as `register_` in `folder`, and hands the register
// over to the append, which is on the disk once it is finished. The line
// goes in with a single write at the end of the file (O_APPEND), which the
// kernel never mixes with another writer's.
//
// A character 26 among the last 128 bytes is where the old data ended (a
// register made on DOS): the file is cut at the first such mark, so that the
// new line follows the data directly. A cut could take another candidate's
// line appended meanwhile, so it is made only under the rebuild's lock
// (which every run that cuts takes, `busy` pausing while another holds it),
// with the end read again once the lock is held. Where the lock cannot be
// had within its patience, the mark and what follows it are overwritten
// where they stand with blanks ending in a line end instead: a blank line
// the readers pass over. If the last line lacks its line end, the write
// begins with one, so that no line is ever glued to another. Room for the
// line is asked for first (the file-size limit, the disk), so that a full
// disk leaves no part of a line behind; should a write still stop short, or
// its flush to disk fail (PendingAppend::Finish), what it wrote is taken
// back while it is still the end of the file, and the run ends with
// run-time error 101. While another's line is still coming, the look again
// waits through `busy` as well.
// A cut at a DOS end mark waits for the rebuild's lock `patienceMs` at most.
PendingAppend StartRegisterAppend(system::FileHandle register_, int folder, std::string_view line,
                                  const BusyWait& busy = {}, int patienceMs = LockPatienceMs);

}  // namespace mvz::records
