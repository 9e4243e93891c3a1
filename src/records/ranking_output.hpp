// The new ranking written straight from the register's counts. Each line's
// width follows from its position and its score, so where every line starts
// is known beforehand: threads format the file's bytes a buffer at a time,
// in any order, and one writer puts the buffers on the disk in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "mvz/data_file_place.hpp"
#include "records/register_counts.hpp"

namespace mvz::records {

// Where the ranking's lines lie: one run of equal scores after the other,
// highest score first.
struct RankingLayout {
  struct Run {
    std::int16_t score = 0;
    std::uint64_t firstPosition = 0;  // from 1
    std::uint64_t lines = 0;
    std::uint64_t firstOffset = 0;    // byte offset of its first line
  };
  std::vector<Run> runs;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

RankingLayout LayOutRanking(const std::vector<std::uint64_t>& perValue);

// Formats the ranking's bytes from `offset` on into `into`, as far as it
// goes or the ranking ends; gives how many it wrote.
std::size_t FormatRankingBytes(const RankingLayout& layout, std::uint64_t offset, std::span<char> into);

struct OutputOptions {
  unsigned threads = 1;
  std::size_t bufferSize = 1 << 20;  // bytes per write
  std::int64_t writeBackStep = std::int64_t{2} << 20;
  StopCheck stopCheck = {};  // asked between two writes

  static OutputOptions ForThisMachine(StopCheck stopCheck = {});
};

// Replaces the ranking at `place` (decided when the run began in
// `dataDirectory`) with the ranking of `counts`: the same bytes WriteRanking
// writes for the sorted totals, with the same guarantees.
void WriteRankingFromCounts(const DataFilePlace& place, int dataDirectory, const RegisterCounts& counts,
                            const OutputOptions& options);

}  // namespace mvz::records
