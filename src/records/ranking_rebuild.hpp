// What a finished test does to the records after its result screen: the end
// marker and the new ranking, as one update of the register.
#pragma once

#include <string_view>

#include "records/register_lock.hpp"

namespace mvz::records {

// Takes the register lock (running `busy` while another holds it), appends
// `endMarkerLine` to the file that is the register by then, then loads the
// register's totals, sorts them and replaces the ranking, all before the
// lock is let go: the rebuild always sees its own marker last, and no other
// run appends in between.
void AppendEndMarkerAndRebuildRanking(int dataDirectory, std::string_view endMarkerLine,
                                      const BusyWait& busy = {});

}  // namespace mvz::records
