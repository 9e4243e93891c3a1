// The register's lines, and the appends the flow asks for.
#include "mvz/records/register.hpp"

#include <fcntl.h>

#include "mvz/system/file_system_kind.hpp"
#include "records/data_files.hpp"
#include "records/machines_lock.hpp"
#include "records/register_append.hpp"

namespace mvz::records {
namespace {

// With the separating space this makes seven blanks after the number, so the line for -1 is 11
// bytes long, CR LF included.
constexpr std::string_view EndMarkerFill = "      ";
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

// A total of 80 for ANA with four sections of 20 gives "80 ANA 20/20/20/20". The name goes in
// unaltered: CandidateNameLimit is not applied here, so the caller must keep to it.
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

// The open itself is the test, and its result is dropped at once. Appending asks for O_RDWR, so a
// register that can only be read does not pass.
void CheckRegister(int dataDirectory, RegisterUse use, const system::Pause& busy) {
  (void)OpenDataFile(dataDirectory, RegisterFileName, use == RegisterUse::Reading ? O_RDONLY : O_RDWR,
                     ErrorCode::DiskRead, SourcePlace::Here(), busy);
}

PendingAppend AppendCandidate(int dataDirectory, std::string_view line, const BusyWait& busy, int patienceMs) {
  if (system::FileSystemKindOfFolder(dataDirectory).sharing != system::Sharing::ThisMachine) {
    const MachinesLock lock(dataDirectory, busy);
    PendingAppend appended =
        StartRegisterAppend(OpenRegisterAsTheServerHasIt(dataDirectory, O_RDWR), dataDirectory, line, busy, patienceMs);
    // Must come before the return, because `lock` lasts only to the end of this block.
    appended.Finish();
    return appended;
  }
  // No Finish here: the caller gets the append as started.
  return StartRegisterAppend(
      OpenDataFile(dataDirectory, RegisterFileName, O_RDWR, ErrorCode::DiskRead, SourcePlace::Here(), busy),
      dataDirectory, line, busy, patienceMs);
}

}  // namespace mvz::records
