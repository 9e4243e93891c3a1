// The data files read both ways side by side: one line after the other by
// the plain readers, and in ranges by several threads. Used by the table
// tests and by the differential fuzz target.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/file_handle.hpp"
#include "mvz/run_error.hpp"
#include "mvz/run_state.hpp"
#include "records/data_files.hpp"
#include "records/ranking_file.hpp"
#include "records/ranking_summary.hpp"
#include "records/register_counts.hpp"
#include "records/register_file.hpp"

namespace mvz::testing {

// What a reading gave: its numbers, or the run-time error it ended with.
struct Reading {
  std::vector<std::uint64_t> perValue;  // register: how often each value was loaded
  std::int64_t first = 0;               // register: the count; ranking: rank position or count
  std::int64_t second = 0;              // ranking, both answers: the count
  int errorCode = 0;
  std::string diagnostic;

  bool operator==(const Reading&) const = default;
};

inline std::string Describe(const Reading& reading) {
  if (reading.errorCode != 0) {
    return "run-time error " + std::to_string(reading.errorCode) + " (" + reading.diagnostic + ")";
  }
  std::string text = std::to_string(reading.first) + ", " + std::to_string(reading.second);
  for (std::size_t i = 0; i < reading.perValue.size(); ++i) {
    if (reading.perValue[i] != 0) {
      text += " [" + std::to_string(static_cast<std::int16_t>(i)) + "]x" + std::to_string(reading.perValue[i]);
    }
  }
  return text;
}

template <typename Read>
Reading ReadOrError(Read read) {
  Reading reading;
  try {
    read(reading);
  } catch (const RunError& error) {
    reading = Reading{};
    reading.errorCode = error.ExitStatus();
    reading.diagnostic = error.Diagnostic();
  }
  return reading;
}

inline system::FileHandle OpenForReading(int dataDirectory, std::string_view name) {
  return records::OpenDataFile(dataDirectory, name, O_RDONLY);
}

inline Reading RegisterReadSequentially(int dataDirectory) {
  return ReadOrError([&](Reading& reading) {
    ScoreArray scores;
    std::int64_t count = 0;
    records::LoadRegisterTotals(dataDirectory, scores, count);
    reading.perValue.assign(1 << 16, 0);
    for (std::int64_t i = 0; i < count; ++i) ++reading.perValue[static_cast<std::uint16_t>(scores[static_cast<std::size_t>(i)])];
    reading.first = count;
  });
}

inline Reading RegisterReadInRanges(int dataDirectory, const records::ScanOptions& options) {
  return ReadOrError([&](Reading& reading) {
    const system::FileHandle file = OpenForReading(dataDirectory, records::RegisterFileName);
    records::RegisterCounts counts = records::CountRegisterTotals(file.Get(), options);
    reading.perValue = std::move(counts.perValue);
    reading.first = counts.count;
  });
}

// The plain readers' answers for `needs`: the rank position first, as the
// program asks for it first.
inline Reading RankingReadSequentially(int dataDirectory, std::int16_t total, records::RankingNeeds needs) {
  return ReadOrError([&](Reading& reading) {
    if (needs != records::RankingNeeds::CandidateCount) {
      const system::FileHandle file = OpenForReading(dataDirectory, records::RankingFileName);
      reading.first = records::SequentialRankPosition(file.Get(), total);
    }
    if (needs != records::RankingNeeds::RankPosition) {
      const system::FileHandle file = OpenForReading(dataDirectory, records::RankingFileName);
      (needs == records::RankingNeeds::Both ? reading.second : reading.first) =
          records::SequentialCandidateCount(file.Get());
    }
  });
}

inline Reading RankingReadInRanges(int dataDirectory, std::int16_t total, records::RankingNeeds needs,
                                   const records::ScanOptions& options) {
  return ReadOrError([&](Reading& reading) {
    const system::FileHandle file = OpenForReading(dataDirectory, records::RankingFileName);
    const records::RankingSummary summary = records::SummarizeRanking(file.Get(), total, needs, options);
    switch (needs) {
      case records::RankingNeeds::RankPosition:
        reading.first = summary.rankPosition;
        break;
      case records::RankingNeeds::CandidateCount:
        reading.first = summary.candidateCount;
        break;
      case records::RankingNeeds::Both:
        reading.first = summary.rankPosition;
        reading.second = summary.candidateCount;
        break;
    }
  });
}

}  // namespace mvz::testing
