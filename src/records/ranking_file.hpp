// The ranking MVZ.SAI: the rank position, the count of candidates, and its
// rebuild from the register's totals. Each line is the position, right-aligned
// in two characters, a space and the score.
#pragma once

#include <cstdint>

#include "mvz/data_file_place.hpp"
#include "mvz/run_state.hpp"
#include "records/scan_options.hpp"

namespace mvz::records {

// 1 plus the number of leading ranking lines whose score is at least `total`,
// read through `rankingFd` from its start (the start-up handle, which still
// shows the ranking as it was when the run began). Long rankings are read by
// several threads; `stop` is asked now and then on the way.
std::int64_t ComputeRankPosition(int rankingFd, std::int16_t total, const StopCheck& stop = {});

// The candidates so far, from the ranking as it stands on disk at `place`
// (decided when the run began): the number of the first line whose score is
// -1 (or, if none has, the number of lines plus one). Long rankings are read
// by several threads; `stop` is asked now and then on the way.
std::int64_t LoadRanking(const DataFilePlace& place, const StopCheck& stop = {});

// The same two answers read line after line by one thread, from where
// `rankingFd` stands: the plain form of the rules, which the threaded reading
// is measured against.
std::int64_t SequentialRankPosition(int rankingFd, std::int16_t total);
std::int64_t SequentialCandidateCount(int rankingFd);

// Sorts the first n entries of `scores`, highest first.
void SortDescending(ScoreArray& scores, std::int64_t n);

// Replaces the ranking at `place` (decided when the run began in
// `dataDirectory`) with n lines: positions 1 to n and the first n entries of
// `scores`. The old ranking must exist (run-time error 2 otherwise); it stays
// whole until the new one is complete on the disk.
void WriteRanking(const DataFilePlace& place, int dataDirectory, const ScoreArray& scores, std::int64_t n);

}  // namespace mvz::records
