// Run-time errors: where they come from and how their message reads.
#include "mvz/run_error.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace mvz {
namespace {

// The subsystem is told by the folder of the source file that raised the error.
std::uint16_t SegmentOf(std::string_view file) {
  constexpr std::array<std::pair<std::string_view, std::uint16_t>, 5> folders{{
      {"src/flow/", 1},
      {"src/tests/", 2},
      {"src/results/", 3},
      {"src/records/", 4},
      {"src/terminal/", 5},
  }};
  for (const auto& [folder, segment] : folders) {
    if (file.find(folder) != std::string_view::npos) return segment;
  }
  return 0;
}

}  // namespace

RunError::RunError(ErrorCode code, std::string diagnostic, SourcePlace where)
    : code_(code),
      segment_(SegmentOf(where.file)),
      offset_(static_cast<std::uint16_t>(where.line)),
      diagnostic_(std::move(diagnostic)) {}

std::string RunError::Message() const {
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "Runtime error %03d at %04X:%04X.", ExitStatus(),
                static_cast<unsigned>(segment_), static_cast<unsigned>(offset_));
  return text.data();
}

}  // namespace mvz
