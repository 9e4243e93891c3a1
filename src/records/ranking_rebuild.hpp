// What a finished test does to the records after its result screen: the end
// marker, then the new ranking.
#pragma once

#include <string_view>

#include "mvz/data_file_place.hpp"
#include "records/rebuild_lock.hpp"
#include "records/scan_options.hpp"

namespace mvz::records {

enum class RebuildOutcome {
  Rebuilt,
  LeftForTheNextTest,  // the lock was not to be had: the next rebuild counts this test
};

// Appends `endMarkerLine` to the file that is the register at that moment,
// with no lock, so the result is recorded whatever locks others hold. Then,
// under the rebuild lock (RebuildLock, with `busy` pausing while another run
// holds it), loads the register's totals as they are by then, sorts them and
// replaces the ranking at `ranking`, the place decided when the run began.
// `stop` is asked now and then during the long passes.
RebuildOutcome AppendEndMarkerAndRebuildRanking(int dataDirectory, const DataFilePlace& ranking,
                                                std::string_view endMarkerLine, const BusyWait& busy = {},
                                                const StopCheck& stop = {});

}  // namespace mvz::records
