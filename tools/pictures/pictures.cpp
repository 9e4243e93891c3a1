// Renders the README's pictures from the real program: each one is the
// program on a pseudo-terminal, answered line by line up to the screen to
// show, read through the terminal emulator the tests use, saved as SVG.
//
//   pictures OUTPUT-DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "data_directory.hpp"
#include "svg_screen.hpp"

namespace {

struct Picture {
  const char* file;
  const char* title;
  std::vector<std::string> typed;  // lines typed before the screen is taken
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

using mvz::testing::KnowledgeKey;
using mvz::testing::LogicKey;
using mvz::testing::MemoryKey;
using mvz::testing::ReasoningKey;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path output = argv[1];
  std::filesystem::create_directories(output);

  const std::vector<Picture> pictures{
      {"opening.svg", "The opening screen", {}},
      {"logic.svg", "Logic: question 1", {"2", "."}},
      {"reasoning.svg", "Reasoning: word analogies",
       Join({{"2", "."}, LogicKey, {".", "VENDER", "TIJOLO", "AZUL"}})},
      {"memory.svg", "Memory: the numbers to learn", Join({{"2", "."}, LogicKey, {"."}, ReasoningKey, {"."}})},
      {"knowledge.svg", "Knowledge: question 7",
       Join({{"2", "."}, LogicKey, {"."}, ReasoningKey, {".", "."}, MemoryKey, {"."},
             {"A", "B", "C", "B", "B", "A"}})},
      {"score-sheet.svg", "The score sheet",
       Join({{"2", "."}, LogicKey, {"."}, ReasoningKey, {".", "."}, MemoryKey, {"."}, KnowledgeKey,
             {"ANA SOUZA"}})},
  };

  for (const auto& picture : pictures) {
    mvz::testing::DataDirectory directory;
    mvz::testing::PtySession program(directory.Path());
    bool ready = program.WaitUntilWaiting();
    for (const auto& line : picture.typed) {
      if (!ready) break;
      program.Type(line + "\r");
      ready = program.WaitUntilWaiting();
    }
    if (!ready) {
      std::fprintf(stderr, "%s: the program did not reach the screen\n", picture.file);
      return 1;
    }
    std::ofstream(output / picture.file) << mvz::pictures::ScreenToSvg(program.Screen(), picture.title);
    std::printf("%s\n", (output / picture.file).c_str());
  }
  return 0;
}
