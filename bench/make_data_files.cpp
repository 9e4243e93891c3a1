// Writes MVZ.DAD and MVZ.SAI into the current directory as a folder looks
// after N completed test runs: the register holds the starting end marker,
// then each candidate's line followed by that run's end marker; the ranking
// holds every total, highest first, then a -1 for every marker but the
// newest (what the last run wrote).
//   mvz_make_data_files N
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CANDIDATES\n", argv[0]);
    return 2;
  }
  const long long candidates = std::atoll(argv[1]);
  std::mt19937 random(1995);
  std::array<long long, 115> perTotal{};
  std::FILE* registerFile = std::fopen("MVZ.DAD", "wb");
  std::FILE* rankingFile = std::fopen("MVZ.SAI", "wb");
  if (registerFile == nullptr || rankingFile == nullptr) return 1;
  constexpr char Marker[] = "-1       \r\n";
  std::fputs(Marker, registerFile);
  std::string line;
  for (long long i = 1; i <= candidates; ++i) {
    const int logic = 2 * static_cast<int>(random() % 25);
    const int reasoning = 3 * static_cast<int>(random() % 14);
    const int memory = static_cast<int>(random() % 8);
    const int knowledge = 2 * static_cast<int>(random() % 11);
    const int total = logic + reasoning + memory + knowledge;
    ++perTotal[static_cast<std::size_t>(total)];
    std::fprintf(registerFile, "%d CANDIDATO %lld %d/%d/%d/%d\r\n%s", total, i, logic, reasoning, memory,
                 knowledge, Marker);
  }
  long long position = 0;
  for (int total = 114; total >= 0; --total) {
    for (long long n = 0; n < perTotal[static_cast<std::size_t>(total)]; ++n) {
      std::fprintf(rankingFile, "%2lld %d\r\n", ++position, total);
    }
  }
  for (long long n = 0; n < candidates; ++n) std::fprintf(rankingFile, "%2lld -1\r\n", ++position);
  return std::fclose(registerFile) == 0 && std::fclose(rankingFile) == 0 ? 0 : 1;
}
