// Adding a line to the register: the whole line or nothing, on the disk
// before the run goes on.
#pragma once

#include <string_view>

namespace mvz::records {

// Appends `line` (which carries its own line end) to the register open for
// reading and writing as `fd`. The caller holds the register lock.
//
// A character 26 in the last 128 bytes is where the old data ended, so the
// file is first cut there. If the last line then lacks its line end, one is
// written first, so that no line is ever glued to another. If the write or
// its flush to disk fails, the file is cut back to where the line began and
// the run ends with run-time error 101.
void AppendRegisterLine(int fd, std::string_view line);

}  // namespace mvz::records
