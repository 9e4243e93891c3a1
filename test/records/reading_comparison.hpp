// The data files read both ways side by side: by the program's engine, in
// ranges shared by threads, and by the plain reference readers. Used by the
// table tests and by the differential fuzz target.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_directory.hpp"
#include "engine/options.hpp"
#include "engine/ranking_summary.hpp"
#include "engine/register_counts.hpp"
#include "engine/windows.hpp"
#include "engine/worker_pool.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/run_error.hpp"
#include "reference_records.hpp"
#include "values_of.hpp"

namespace mvz::testing {

// One answer of a reading: a number, or the run-time error it ended with.
struct Answer {
  std::int64_t value = 0;
  int errorCode = 0;
  std::string diagnostic;

  bool operator==(const Answer&) const = default;

  static Answer Of(const RunError& error) { return {0, error.ExitStatus(), error.Diagnostic()}; }
  template <typename Read>
  static Answer From(Read read) {
    try {
      return {read(), 0, {}};
    } catch (const RunError& error) {
      return Of(error);
    }
  }
};

inline std::string Describe(const Answer& answer) {
  if (answer.errorCode == 0) return std::to_string(answer.value);
  return "run-time error " + std::to_string(answer.errorCode) + " (" + answer.diagnostic + ")";
}

// The register: how often each value was loaded, and how many, or the error.
struct RegisterReading {
  std::vector<records::engine::ValueLines> values;  // highest first
  Answer count;

  bool operator==(const RegisterReading&) const = default;
};

inline std::string Describe(const RegisterReading& reading) {
  std::string text = Describe(reading.count);
  for (const auto& [value, lines] : reading.values) text += " [" + std::to_string(value) + "]x" + std::to_string(lines);
  return text;
}

// The ranking: the rank position of a total (when one was asked for) and
// the count. Once the rank position has failed, the count is not read.
struct RankingReading {
  std::optional<Answer> rank;
  std::optional<Answer> count;

  bool operator==(const RankingReading&) const = default;
};

inline std::string Describe(const RankingReading& reading) {
  return "rank " + (reading.rank ? Describe(*reading.rank) : std::string("-")) + ", count " +
         (reading.count ? Describe(*reading.count) : std::string("-"));
}

inline std::string PathOf(const DataDirectory& directory, std::string_view name) {
  return (directory.Path() / name).string();
}

// The engine's threads and windows, kept by a caller that reads many files in
// a row (the fuzz target) as a run keeps them across its passes.
struct EngineThreads {
  records::engine::WorkerPool pool;
  records::engine::Windows windows;
};

inline RegisterReading RegisterReadByEngine(const DataDirectory& directory, const records::engine::Options& cut,
                                            EngineThreads& threads) {
  RegisterReading reading;
  const system::FileHandle file(open(PathOf(directory, "MVZ.DAD").c_str(), O_RDONLY | O_CLOEXEC));
  reading.count = Answer::From([&] {
    records::engine::RegisterCounts counts = records::engine::CountRegister(
        threads.pool, threads.windows, {file.Get(), directory.Fd(), "MVZ.DAD"}, cut, {}, {});
    reading.values = std::move(counts.values);
    return counts.count;
  });
  if (reading.count.errorCode != 0) reading.values.clear();
  return reading;
}

inline RegisterReading RegisterReadByEngine(const DataDirectory& directory, const records::engine::Options& cut) {
  EngineThreads fresh;
  return RegisterReadByEngine(directory, cut, fresh);
}

inline RegisterReading RegisterReadByReference(const DataDirectory& directory) {
  RegisterReading reading;
  reading.count = Answer::From([&] {
    const std::vector<std::int16_t> totals = reference::LoadRegisterTotals(reference::BytesOf(PathOf(directory, "MVZ.DAD")));
    reading.values = ValuesOf(totals);
    return static_cast<std::int64_t>(totals.size());
  });
  if (reading.count.errorCode != 0) reading.values.clear();
  return reading;
}

// With a total, as the rank position's pass reads it (the count with it);
// without, as the count alone is read again.
inline RankingReading RankingReadByEngine(const DataDirectory& directory, std::optional<std::int16_t> total,
                                          const records::engine::Options& cut, EngineThreads& threads) {
  RankingReading reading;
  const system::FileHandle file(open(PathOf(directory, "MVZ.SAI").c_str(), O_RDONLY | O_CLOEXEC));
  try {
    const records::engine::RankingSummary summary = records::engine::SummarizeRanking(
        threads.pool, threads.windows, {file.Get(), directory.Fd(), "MVZ.SAI"}, total, cut, {}, {});
    if (summary.rankPosition) reading.rank = Answer{*summary.rankPosition, 0, {}};
    if (const auto* failure = std::get_if<RunError>(&summary.candidateCount)) {
      reading.count = Answer::Of(*failure);
    } else {
      reading.count = Answer{std::get<std::int64_t>(summary.candidateCount), 0, {}};
    }
  } catch (const RunError& error) {
    reading.rank = Answer::Of(error);
  }
  return reading;
}

inline RankingReading RankingReadByEngine(const DataDirectory& directory, std::optional<std::int16_t> total,
                                          const records::engine::Options& cut) {
  EngineThreads fresh;
  return RankingReadByEngine(directory, total, cut, fresh);
}

inline RankingReading RankingReadByReference(const DataDirectory& directory, std::optional<std::int16_t> total) {
  const std::string bytes = reference::BytesOf(PathOf(directory, "MVZ.SAI"));
  RankingReading reading;
  if (total) {
    reading.rank = Answer::From([&] { return reference::ComputeRankPosition(bytes, *total); });
    if (reading.rank->errorCode != 0) return reading;
  }
  reading.count = Answer::From([&] { return reference::LoadRanking(bytes); });
  return reading;
}

}  // namespace mvz::testing
