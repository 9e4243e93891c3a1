// The one record of everything a run knows, passed by reference to every
// screen and file operation.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mvz/data_file_place.hpp"
#include "system/file_handle.hpp"

namespace mvz {

// Totals loaded from the register and then sorted for the ranking. It grows
// with the register, so the number of candidates has no limit. Index 0 holds
// the first loaded number.
using ScoreArray = std::vector<std::int16_t>;

// Maxima of the sections and of the whole test, used for the percentages.
inline constexpr double LogicMaximum = 48;
inline constexpr double ReasoningMaximum = 39;
inline constexpr double MemoryMaximum = 7;
inline constexpr double KnowledgeMaximum = 20;
inline constexpr double TotalMaximum = 114;

// What a run produces and what its later screens show. The answers of one
// item, the menu choices and the print answer live only for their screen and
// are passed as arguments and results instead.
struct RunState {
  // Section scores; they only grow during the test.
  std::int16_t logicScore = 0;      // 2 per right logic item, 0 to 48
  std::int16_t reasoningScore = 0;  // 3 per right reasoning item, 0 to 39
  std::int16_t memoryScore = 0;     // 1 per right memory item, 0 to 7
  std::int16_t knowledgeScore = 0;  // 2 per right knowledge item, 0 to 20

  // Totals and percentages, the percentages kept unrounded.
  std::int16_t totalScore = 0;  // sum of the sections; -1 for the end-marker line
  double logicPercent = 0;
  double reasoningPercent = 0;
  double memoryPercent = 0;
  double knowledgePercent = 0;
  double totalPercent = 0;

  // Register and ranking.
  std::string CandidateName;        // the typed name, at most 22 characters
  std::int64_t rankPosition = 0;    // place among earlier candidates (ties rank after)
  std::int64_t candidateCount = 0;  // candidates so far, this one included

  // Data files. All names are taken relative to dataDirectory, the current
  // directory unless a test points it elsewhere.
  int dataDirectory = AT_FDCWD;
  // MVZ.DAD: read-only from start-up, which proves the register is there;
  // then open for appending from just before each keyboard wait that leads to
  // an append, so that a register gone missing stops the run before the
  // candidate types anything more.
  system::FileHandle RegisterFile;
  system::FileHandle RankingFile;  // MVZ.SAI, opened at start-up and read for the rank position
  // Where that ranking lives: MVZ.SAI itself, or the file the candidate's own
  // link MVZ.SAI points to. The count and the rebuild go there, never along
  // whatever MVZ.SAI stands for by then.
  DataFilePlace RankingPlace;
};

}  // namespace mvz
