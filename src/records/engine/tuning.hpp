// Every number the engine's speed is tuned by, in one place. Each was chosen
// by measuring the benchmark in bench/ (doc/performance.md): change one and
// measure again.
#pragma once

#include "inside.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace mvz::records::engine {

// Threads that share a pass, at most: beyond this the memory, or the one
// writer of the new ranking, is the limit, and each thread costs its start.
inline constexpr unsigned MostThreads = 16;

// A file is cut into ranges of at least this many bytes, each read whole by
// one thread; a file of one range is read by the calling thread alone.
inline constexpr std::size_t RangeSize = std::size_t{1} << 18;
// Never more ranges than this, so that their results take little memory
// whatever the size of the file.
inline constexpr std::size_t MostRanges = 4096;

// Bytes a thread reads at a time into a buffer of its own (its window).
inline constexpr std::size_t WindowSize = std::size_t{1} << 16;
// Windows and their read offsets are aligned to the page: the kernel copies
// into an aligned buffer faster.
inline constexpr std::size_t PageSize = 4096;

// Lines a thread reads between two looks at whether an earlier range has
// made its own needless.
inline constexpr std::uint64_t LinesBetweenLooks = 1024;
// How often the calling thread of a pass asks whether to stop.
inline constexpr std::chrono::milliseconds StopCheckInterval{2};

// The new ranking: bytes formatted into one buffer and written at once, and
// buffers formatted or written at the same time, at most.
inline constexpr std::size_t OutputBufferSize = std::size_t{1} << 20;
inline constexpr std::size_t MostBuffersInFlight = 4;
// A ranking of this many bytes or more is big: its blocks are set aside
// before it is written, which makes the writing fast enough to wait for
// the formatting, so more of its buffers are formatted at once. For a
// smaller one the flush to disk loses more on the set-aside blocks than
// the writing gains, and the extra buffers cost fresh pages.
inline constexpr std::uint64_t BigRanking = std::uint64_t{64} << 20;
inline constexpr std::size_t MostBuffersInFlightWhenBig = 8;
// The disk is told to start writing the new ranking after every this many
// bytes, so that the final flush has little left to wait for.
inline constexpr std::int64_t WriteBackStep = std::int64_t{2} << 20;

}  // namespace mvz::records::engine
