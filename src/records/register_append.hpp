// Adding a line to the register: the whole line or nothing, on the disk
// before the run shows what follows from it, and with no lock: other
// candidates may add theirs at the same moment, and nobody's lock can keep a
// result out.
#pragma once

#include <string_view>

#include "records/register.hpp"
#include "system/file_error.hpp"
#include "system/file_handle.hpp"
#include "system/stop_check.hpp"

namespace mvz::records {

// Appends `line` (which carries its own line end) to the register open for
// reading and writing as `register_` in `folder`, and hands the register
// over to the append, which is on the disk once it is finished. The line
// goes in with a single write at the end of the file (O_APPEND), which the
// kernel never mixes with another writer's, and nothing already in the file
// is ever cut: it may be another candidate's line.
//
// A character 26 among the last 128 bytes is where the old data ended (a
// register made on DOS): it and what follows it are overwritten where they
// stand with blanks and a line feed, a blank line that the readers pass
// over, so that what is appended counts as data. If the last line lacks its
// line end, the write begins with one, so that no line is ever glued to
// another. Room for the line is asked for first (the file-size limit, the
// disk), so that a full disk leaves no part of a line behind; should a write
// still stop short, or its flush to disk fail (PendingAppend::Finish), what
// it wrote is taken back while it is still the end of the file, and the run
// ends with run-time error 101. While another's line is still coming, the
// look again waits through `pause`.
PendingAppend StartRegisterAppend(system::FileHandle register_, int folder, std::string_view line,
                                  const system::Pause& pause = {});

}  // namespace mvz::records
