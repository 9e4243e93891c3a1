// The register's lines, and the appends the flow asks for.
#include "records/register.hpp"

#include <fcntl.h>

#include "records/data_files.hpp"
#include "records/register_append.hpp"

namespace mvz::records {
namespace {

constexpr std::string_view EndMarkerFill = "      ";
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

std::string CandidateLineOf(const RunState& state) {
  std::string line = std::to_string(state.totalScore);
  line += ' ';
  line += state.CandidateName;
  line += ' ';
  line += std::to_string(state.logicScore);
  line += '/';
  line += std::to_string(state.reasoningScore);
  line += '/';
  line += std::to_string(state.memoryScore);
  line += '/';
  line += std::to_string(state.knowledgeScore);
  line += LineEnd;
  return line;
}

std::string EndMarkerLineOf(std::int16_t number) {
  std::string line = std::to_string(number);
  line += ' ';
  line += EndMarkerFill;
  line += LineEnd;
  return line;
}

void CheckRegister(int dataDirectory, RegisterUse use, const system::Pause& busy) {
  (void)OpenDataFile(dataDirectory, RegisterFileName, use == RegisterUse::Reading ? O_RDONLY : O_RDWR,
                     ErrorCode::DiskRead, SourcePlace::Here(), busy);
}

PendingAppend AppendCandidate(int dataDirectory, std::string_view line, const system::Pause& pause) {
  return StartRegisterAppend(
      OpenDataFile(dataDirectory, RegisterFileName, O_RDWR, ErrorCode::DiskRead, SourcePlace::Here(), pause),
      dataDirectory, line, pause);
}

}  // namespace mvz::records
