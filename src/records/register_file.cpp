#include "records/register_file.hpp"

#include <fcntl.h>

#include <string>
#include <string_view>

#include "records/data_files.hpp"
#include "records/register_append.hpp"
#include "records/text_file_reader.hpp"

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

system::FileHandle OpenRegisterForAppending(int dataDirectory) {
  return OpenDataFile(dataDirectory, RegisterFileName, O_RDWR);
}

void AppendCandidate(int dataDirectory, std::string_view line) {
  const system::FileHandle file = OpenDataFile(dataDirectory, RegisterFileName, O_RDWR);
  AppendRegisterLine(file.Get(), line);
}

void LoadRegisterTotals(int dataDirectory, ScoreArray& scores, std::int64_t& count) {
  system::FileHandle file = OpenDataFile(dataDirectory, RegisterFileName, O_RDONLY);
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
