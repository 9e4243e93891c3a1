// What a Ranking holds from start-up to the end of the run.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "mvz/engine/engine.hpp"
#include "mvz/records/ranking.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/run_error.hpp"
#include "records/ranking_place.hpp"

namespace mvz::records {

struct Ranking::State {
  int dataDirectory = -1;
  system::FileHandle startUpFile;  // the ranking as start-up found it, open for reading
  DataFilePlace place;             // where it lives
  int lockPatienceMs = LockPatienceMs;

  // The count last read, and the file it was read from as it was then: the
  // count stands while the ranking at its place is still that file.
  struct KnownCount {
    struct stat readFrom {};
    std::variant<std::int64_t, RunError> count;
  };
  std::optional<KnownCount> known;

  // Made at the first pass that needs it, let go after the rebuild.
  std::unique_ptr<engine::Engine> engine;

  engine::Engine& Engine() {
    if (!engine) engine = std::make_unique<engine::Engine>();
    return *engine;
  }
  [[nodiscard]] system::NamedFile StartUpFile() const {
    return {startUpFile.Get(), place.folder.Get(), place.name};
  }
};

inline Ranking::State& StateOf(Ranking& ranking) { return *ranking.state_; }
inline const Ranking::State& StateOf(const Ranking& ranking) { return *ranking.state_; }

}  // namespace mvz::records
