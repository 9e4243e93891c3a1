#include "records/register_file.hpp"

#include <fcntl.h>

#include <string>
#include <string_view>

#include "records/data_files.hpp"
#include "records/register_append.hpp"
#include "records/text_file_reader.hpp"

namespace mvz::records {
namespace {

constexpr int NamePromptColumn = 16;
constexpr int NamePromptRow = 12;
constexpr std::string_view NamePrompt = "Qual o Seu Nome (22 Carac.) : ";
constexpr std::size_t NameLimit = 22;
constexpr std::string_view EndMarkerFill = "      ";
constexpr std::string_view LineEnd = "\r\n";

// The register is opened before the keyboard is read, so a register gone
// missing ends the run before the candidate types anything.
FileHandle OpenForAppending(const RunState& state) {
  return OpenDataFile(state.dataDirectory, RegisterFileName, O_RDWR);
}

std::string CandidateLine(const RunState& state) {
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

std::string EndMarkerLine(const RunState& state) {
  std::string line = std::to_string(state.totalScore);
  line += ' ';
  line += EndMarkerFill;
  line += LineEnd;
  return line;
}

}  // namespace

void RegisterCandidate(RunState& state, terminal::Console& console) {
  state.RegisterFile = OpenForAppending(state);  // the start-up reading handle is given up
  console.MoveCursor(NamePromptColumn, NamePromptRow);
  console.WriteText(NamePrompt);
  console.SetTextColor(Colour::Green);
  state.CandidateName = console.ReadTextLine(NameLimit);
  {
    const RegisterLock lock(state.dataDirectory);
    AppendRegisterLine(state.RegisterFile.Get(), CandidateLine(state));
  }
  state.RegisterFile.Close();
}

RegisterLock AppendEndMarker(RunState& state, terminal::Console& console) {
  state.RegisterFile = OpenForAppending(state);
  state.CandidateName = console.ReadTextLine(NameLimit);
  RegisterLock lock(state.dataDirectory);
  AppendRegisterLine(state.RegisterFile.Get(), EndMarkerLine(state));
  state.RegisterFile.Close();
  return lock;
}

void LoadRegisterTotals(int dataDirectory, ScoreArray& scores, std::int64_t& count) {
  FileHandle file = OpenDataFile(dataDirectory, RegisterFileName, O_RDONLY);
  TextFileReader reader(file.Get(), RegisterFileName);
  scores.clear();
  // Nothing is reserved from the file's size: a sparse or growing file would
  // make that a request for memory the data never needs.
  count = 0;
  // The end test follows each read, so the last line is read but not kept.
  std::int16_t total = reader.ReadLineNumber();
  while (!reader.AtEnd()) {
    scores.push_back(total);
    ++count;
    total = reader.ReadLineNumber();
  }
}

}  // namespace mvz::records
