// The new ranking written straight from the register's counts. Each line's
// width follows from its position and its score, so where every line starts
// is known beforehand: threads format the file's bytes a buffer at a time,
// in any order, and one writer hands the buffers on in order.
#pragma once

#include "inside.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/options.hpp"
#include "engine/register_counts.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/stop_check.hpp"

namespace mvz::records::engine {

// Where the ranking's lines lie: one run of equal scores after the other,
// highest score first. A line is the position right-aligned in two
// characters (wider from 100 on), a space, the score and CR LF.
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

RankingLayout LayOutRanking(const std::vector<ValueLines>& values);

// Formats the ranking's bytes from `offset` on into `into`, as far as it
// goes or the ranking ends; gives how many it wrote.
std::size_t FormatRankingBytes(const RankingLayout& layout, std::uint64_t offset, std::span<char> into);

// ByteSink, where the bytes go: engine.hpp.

// The ranking of `counts`, every total highest first, into `sink`, whose
// write-back is started every options.writeBackStep bytes, formatted in
// `memory` (made as big as that takes). `stop` is asked between two writes.
// `meanwhile`, if given, runs on a thread of the pool while the bytes are
// written, where the writing leaves one free without taking a formatting
// thread away; its failure ends the writing and is reported. Says whether
// it ran (false: the caller is to find another time for it).
bool WriteRanking(WorkerPool& pool, AlignedBuffer& memory, const RegisterCounts& counts, ByteSink& sink,
                  const Options& options, const system::StopCheck& stop, const Alongside& meanwhile = {});

}  // namespace mvz::records::engine
