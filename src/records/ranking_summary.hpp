// The rank position and the count of candidates from one pass over the
// ranking, shared among threads where the ranking is long: the same answers,
// and the same run-time error 106 on the same line, as ComputeRankPosition
// and LoadRanking read one line after the other.
#pragma once

#include <cstdint>

#include "records/scan_options.hpp"

namespace mvz::records {

enum class RankingNeeds { RankPosition = 1, CandidateCount = 2, Both = 3 };

struct RankingSummary {
  // 1 plus the number of leading lines whose score is at least the total.
  std::int64_t rankPosition = 0;
  // The number of the first line whose score is -1, or the number of lines
  // plus one when none is.
  std::int64_t candidateCount = 0;
};

// Reads the ranking open as `rankingFd` from its start, only as far as the
// answers in `needs` require. A malformed position or score before an answer
// is found ends the run with error 106; when both are needed, the rank
// position's error comes first, as the program asks for the rank first.
RankingSummary SummarizeRanking(int rankingFd, std::int16_t total, RankingNeeds needs,
                                const ScanOptions& options);

}  // namespace mvz::records
