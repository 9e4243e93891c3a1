// The register's totals counted per value: what LoadRegisterTotals and the
// sort give, without a list as long as the register. Several threads count
// disjoint ranges of the file at once.
#pragma once

#include <cstdint>
#include <vector>

#include "records/scan_options.hpp"

namespace mvz::records {

struct RegisterCounts {
  // How often each value occurs, indexed by the value's 16 bits
  // (static_cast<std::uint16_t>(value)): 65536 entries.
  std::vector<std::uint64_t> perValue;
  // Their sum: the number of totals loaded.
  std::int64_t count = 0;
};

// Counts the first number of every line but the last of the register open
// as `registerFd`, by the rules of LoadRegisterTotals: the same totals, and
// the same run-time error 106 naming the same line.
RegisterCounts CountRegisterTotals(int registerFd, const ScanOptions& options);

// The same for MVZ.DAD in `dataDirectory` as it is now, with a thread per
// CPU; `stop` is asked now and then on the way.
RegisterCounts LoadRegisterCounts(int dataDirectory, const StopCheck& stop = {});

}  // namespace mvz::records
