// The ranking MVZ.SAI: the rank position, the count of candidates, and its
// rebuild from the register's totals. Each line is the position, right-aligned
// in two characters, a space and the score.
#pragma once

#include <cstdint>

#include "mvz/run_state.hpp"

namespace mvz::records {

// 1 plus the number of leading ranking lines whose score is at least `total`,
// read through `rankingFd` from where it stands (the start-up handle, which
// still shows the ranking as it was when the run began).
std::int64_t ComputeRankPosition(int rankingFd, std::int16_t total);

// The candidates so far, from the ranking as it stands on disk: the number of
// the first line whose score is -1 (or, if none has, the number of lines plus
// one).
std::int64_t LoadRanking(int dataDirectory);

// Sorts the first n entries of `scores`, highest first.
void SortDescending(ScoreArray& scores, std::int64_t n);

// Replaces the ranking with n lines: positions 1 to n and the first n entries
// of `scores`. The old ranking must exist (run-time error 2 otherwise); it
// stays whole until the new one is complete on the disk.
void WriteRanking(int dataDirectory, const ScoreArray& scores, std::int64_t n);

}  // namespace mvz::records
