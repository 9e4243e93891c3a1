// The built program started as a plain child process, its whole keyboard
// script already waiting in a pipe, so that many can run at once and any of
// them can be killed at a chosen moment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvz::reliability {

using Clock = std::chrono::steady_clock;

struct RunEnd {
  bool ended = false;  // false: still running at the time limit (then killed)
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;       // the signal that ended it, or 0
  Clock::duration duration{};  // from the start to the moment the end was seen
  // When the watched file first changed size, from the start.
  std::optional<Clock::duration> firstChange;
};

class SpawnedRun {
 public:
  // Starts the program in `directory` with `script` as its standard input
  // and standard output and error going to `outputFile` (truncated).
  // `environment` adds or replaces settings ("NAME=value").
  SpawnedRun(const std::filesystem::path& directory, std::string_view script,
             const std::filesystem::path& outputFile, const std::vector<std::string>& environment);
  // A run still going is killed and reaped, so no test leaves one behind.
  ~SpawnedRun();
  SpawnedRun(const SpawnedRun&) = delete;
  SpawnedRun& operator=(const SpawnedRun&) = delete;

  [[nodiscard]] Clock::time_point Started() const { return started_; }

  // Sends SIGKILL at `moment` (at once if it has passed).
  void KillAt(Clock::time_point moment) const;
  // Sends `number` now, to a run not yet waited for.
  void Signal(int number) const;
  // A file whose first change of size is timed while the run is waited for.
  struct Watched {
    std::filesystem::path file;
    std::uintmax_t sizeBefore = 0;  // its size before the start
  };
  // Waits for the end, at most `limit` from the start.
  RunEnd Wait(Clock::duration limit, const std::optional<Watched>& watched = std::nullopt);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the run has ended
  bool reaped_ = false;
  Clock::time_point started_;
};

// The last bytes of a run's output file, to show with a failure.
std::string TailOf(const std::filesystem::path& outputFile, std::size_t length = 300);

}  // namespace mvz::reliability
