// Whole test runs whose answers the input chooses, item by item, from the
// ways a candidate types an answer: right, wrong, in lower case, with
// blanks before or text after, cut short, after an empty line. The target
// keeps its own model of the scores, from the answer key and the points of
// each item and the rules of comparison, and so knows what the run must
// leave: the register's new candidate line and end marker byte for byte,
// the rank position and the count of candidates that the reference readers
// give for the ranking the run started with, and the new ranking as the
// reference writer writes the register's totals. The folder starts as some
// earlier runs left it, drawn by the input too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data_directory.hpp"
#include "flow/program.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"
#include "reference_records.hpp"
#include "scripted_console.hpp"
#include "terminal/script_input.hpp"
#include "whole_run_input.hpp"

namespace {

namespace reference = mvz::testing::reference;

using mvz::testing::Choices;
using mvz::testing::Unwatched;

// The answer key, as the quiz states it, and what each right answer is worth.
constexpr std::string_view LogicKey = "VFVFVFFVFFFVFVFVFFFFVFFV";
constexpr int LogicPoints = 2;
constexpr std::string_view WordKeys[] = {"VENDER", "TIJOLO", "AZUL", "LODO", "PINGUIM"};
constexpr std::int16_t PairKey[] = {23, 30};
constexpr int PairPoints = 3;  // once for both right, once more for either
constexpr std::int16_t NumberKeys[] = {65, 200, 2, 20100, 89, 13};
constexpr int ReasoningPoints = 3;
constexpr std::int16_t MemoryKey[] = {12, 5, 10, 27, 38, 53, 97};
constexpr int MemoryPoints = 1;
constexpr std::string_view KnowledgeKey = "ABCBBAAAAC";
constexpr int KnowledgePoints = 2;
// Only this many characters of a word, typed or key, count; of a name, 22.
constexpr std::size_t WordLength = 6;
constexpr std::size_t NameLength = 22;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The lines typed and the scores the model gives them.
struct Run {
  std::string typed;
  int logic = 0;
  int reasoning = 0;
  int memory = 0;
  int knowledge = 0;

  void Line(std::string_view line) {
    typed += line;
    typed += '\n';
  }
};

// A letter item: the first character of the answer is compared with the
// key; an empty line gives a carriage return, and the next line is taken too.
bool AskLetter(Run& run, Choices& choices, char key, std::string_view letters) {
  const char other = letters[(letters.find(key) + 1 + choices.Next(static_cast<unsigned>(letters.size() - 1))) %
                             letters.size()];
  std::string answer;
  switch (choices.Next(6)) {
    case 0: answer = std::string(1, key); break;
    case 1: answer = std::string(1, other); break;
    case 2: answer = Lower(std::string(1, key)); break;
    case 3: answer = std::string(1, key) + "ALSO"; break;
    case 4: answer = std::string(" ") + key; break;
    default:
      run.Line("");
      run.Line(std::string(1, key));  // taken with the empty line, not judged
      return false;
  }
  run.Line(answer);
  return answer.front() == key;
}

// A word item: the first six characters of the answer against the first six
// of the key, exactly.
bool AskWord(Run& run, Choices& choices, std::string_view key) {
  std::string answer;
  switch (choices.Next(7)) {
    case 0: answer = key; break;
    case 1: answer = std::string(key) + "XYZ"; break;
    case 2: answer = Lower(key); break;
    case 3: answer = std::string(key) + " "; break;
    case 4: answer = " " + std::string(key); break;
    case 5: answer = key.substr(0, key.size() - 1); break;
    default: answer = ""; break;
  }
  run.Line(answer);
  return answer.substr(0, WordLength) == key.substr(0, WordLength);
}

// A number item: the first number of the line (blanks and empty lines
// before it skipped) against the key.
bool AskNumber(Run& run, Choices& choices, std::int16_t key) {
  const std::string number = std::to_string(key);
  switch (choices.Next(7)) {
    case 0: run.Line(number); return true;
    case 1: run.Line(std::to_string(key + 1)); return false;
    case 2: run.Line("   " + number); return true;
    case 3: run.Line(number + " E MAIS"); return true;
    case 4:
      run.Line("");
      run.Line(number);
      return true;
    case 5: run.Line("0" + number); return true;
    default: {
      const int guess = static_cast<int>(choices.Next(128));
      run.Line(std::to_string(guess));
      return guess == key;
    }
  }
}

// The two gaps of the number table, typed on one line or on two.
int AskPair(Run& run, Choices& choices) {
  const std::int16_t firsts[] = {PairKey[0], PairKey[1], 22, 0};
  const std::int16_t seconds[] = {PairKey[1], PairKey[0], 31, 0};
  const std::int16_t first = firsts[choices.Next(4)];
  const std::int16_t second = seconds[choices.Next(4)];
  if (choices.Next(2) == 0) {
    run.Line(std::to_string(first) + " " + std::to_string(second));
  } else {
    run.Line(std::to_string(first));
    run.Line(std::to_string(second));
  }
  int points = 0;
  if (first == PairKey[0] && second == PairKey[1]) points += PairPoints;
  if (first == PairKey[0] || second == PairKey[1]) points += PairPoints;
  return points;
}

Run AnswerEverySection(Choices& choices) {
  Run run;
  run.Line("2");  // the test, from the opening screen
  run.Line(".");  // the logic title
  for (const char key : LogicKey) run.logic += AskLetter(run, choices, key, "VF") ? LogicPoints : 0;
  run.Line(".");  // the reasoning title
  for (const std::string_view key : WordKeys) run.reasoning += AskWord(run, choices, key) ? ReasoningPoints : 0;
  run.reasoning += AskPair(run, choices);
  for (const std::int16_t key : NumberKeys) run.reasoning += AskNumber(run, choices, key) ? ReasoningPoints : 0;
  run.Line(".");  // the memory title
  run.Line(".");  // the study screen
  for (const std::int16_t key : MemoryKey) run.memory += AskNumber(run, choices, key) ? MemoryPoints : 0;
  run.Line(".");  // the knowledge title
  for (const char key : KnowledgeKey) run.knowledge += AskLetter(run, choices, key, "ABC") ? KnowledgePoints : 0;
  return run;
}

// A name of up to 30 characters, of those a name may hold.
std::string NameOf(Choices& choices) {
  static constexpr std::string_view Characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 /.-";
  std::string name;
  for (unsigned length = choices.Next(31); name.size() < length;) {
    name += Characters[choices.Next(static_cast<unsigned>(Characters.size()))];
  }
  return name;
}

// The folder as earlier runs leave it: for each, its candidate's line after
// the starting end marker, then, for a run that was completed, its end
// marker and the ranking rebuilt; a run that stopped after its candidate's
// line (a printer failure, say) leaves the ranking as it was.
struct Folder {
  std::string register_ = std::string(mvz::testing::StartingRegister);
  std::string ranking = std::string(mvz::testing::StartingRanking);
};

Folder EarlierRuns(Choices& choices) {
  Folder folder;
  for (unsigned runs = choices.Next(8); runs > 0; --runs) {
    const unsigned total = choices.Next(115);
    folder.register_ += std::to_string(total) + " EARLIER " + std::to_string(total) + "/0/0/0\r\n";
    if (choices.Next(4) == 0) continue;  // stopped before its end marker
    folder.register_ += "-1       \r\n";
    folder.ranking = reference::RankingBytes(reference::SortedDescending(reference::LoadRegisterTotals(folder.register_)));
  }
  return folder;
}

[[noreturn]] void Finding(const char* what, const std::string& program, const std::string& model) {
  std::fprintf(stderr, "%s differs:\n  program: %s\n  model:   %s\n", what, program.c_str(), model.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mvz::testing::DataDirectory directory;
  Choices choices({data, size});
  const Folder before = EarlierRuns(choices);
  directory.Write("MVZ.DAD", before.register_);
  directory.Write("MVZ.SAI", before.ranking);
  directory.Remove("LPT1");

  Run run = AnswerEverySection(choices);
  const std::string name = NameOf(choices);
  run.Line(name);
  run.Line(choices.Next(2) == 0 ? "N" : "S");  // the print question
  run.Line(".");  // the verdict
  run.Line(".");  // the blank screen before the end marker
  run.Line(".");  // the closing screen

  mvz::terminal::ScriptKeyInput keys(run.typed);
  Unwatched screen;
  mvz::terminal::Console console(keys, screen);
  mvz::terminal::Printer printer((directory.Path() / "LPT1").string());
  mvz::RunState state;
  mvz::testing::StringOutput diagnostics;
  const int status = mvz::flow::RunToTheEnd(state, console, printer, diagnostics, directory.Fd()).exitStatus;
  if (status != 0) Finding("the exit status", std::to_string(status), "0");

  const int total = run.logic + run.reasoning + run.memory + run.knowledge;
  const std::string candidateLine = std::to_string(total) + " " + name.substr(0, NameLength) + " " +
                                    std::to_string(run.logic) + "/" + std::to_string(run.reasoning) + "/" +
                                    std::to_string(run.memory) + "/" + std::to_string(run.knowledge) + "\r\n";
  const std::string registerAfter = before.register_ + candidateLine + "-1       \r\n";
  const std::string registerNow = directory.Read("MVZ.DAD");
  if (registerNow != registerAfter) Finding("the register", registerNow, registerAfter);

  const auto total16 = static_cast<std::int16_t>(total);
  const std::int64_t rank = reference::ComputeRankPosition(before.ranking, total16);
  const std::int64_t count = reference::LoadRanking(before.ranking);
  if (state.rankPosition != rank) Finding("the rank position", std::to_string(state.rankPosition), std::to_string(rank));
  if (state.candidateCount != count) {
    Finding("the count of candidates", std::to_string(state.candidateCount), std::to_string(count));
  }

  const std::string rankingAfter =
      reference::RankingBytes(reference::SortedDescending(reference::LoadRegisterTotals(registerAfter)));
  const std::string rankingNow = directory.Read("MVZ.SAI");
  if (rankingNow != rankingAfter) Finding("the new ranking", rankingNow, rankingAfter);
  return 0;
}
