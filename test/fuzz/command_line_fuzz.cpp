// The command line: argument vectors against glibc's own getopt_long, the
// reading the options promise to follow.
//
// The input is split at zero bytes into the words after the program's name
// (at most MostWords, each at most LongestWord bytes). Each run happens in a
// folder of its own that starts empty. What must hold:
//   - the outcome (the quiz, help, version, a new pair, a misuse) is the one
//     getopt_long gives the same words with the options --help, --version
//     and --new;
//   - nothing is written when the quiz is to run; a misuse ends with the
//     "Try" line and status 2;
//   - neither output holds a control byte but the line end: every word is
//     shown quoted, whatever bytes it has;
//   - the folder holds the starting pair, byte for byte, after a --new that
//     succeeded, and nothing at all otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flow/command_line.hpp"
#include "test_folders.hpp"

namespace {

constexpr std::size_t MostWords = 8;
constexpr std::size_t LongestWord = 64;

enum class Outcome { Quiz, Help, Version, New, Misuse };

// What getopt_long makes of the words: options act in the order they come,
// --help and --version at once; an operand left over is a misuse.
Outcome GetoptOutcome(const std::vector<std::string>& words) {
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  static char program[] = "mvz";
  argv.push_back(program);
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  static const option options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {"new", no_argument, nullptr, 'n'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 0;  // glibc: start over, forgetting the last vector
  Outcome outcome = Outcome::Quiz;
  for (;;) {
    const int found = getopt_long(static_cast<int>(argv.size() - 1), argv.data(), "", options, nullptr);
    if (found == -1) break;
    if (found == 'h') return Outcome::Help;
    if (found == 'v') return Outcome::Version;
    if (found == 'n') {
      outcome = Outcome::New;
      continue;
    }
    return Outcome::Misuse;
  }
  return optind < static_cast<int>(argv.size() - 1) ? Outcome::Misuse : outcome;
}

// A file in memory the options write to; the text is there after Close.
struct MemoryFile {
  int fd = memfd_create("option output", MFD_CLOEXEC);
  std::string Close() {
    std::string text;
    std::array<char, 4096> buffer{};
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
      text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
  }
};

bool OnlyPrintableLines(std::string_view text) {
  for (const unsigned char byte : text) {
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
  }
  return true;
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  DIR* folder = opendir(".");
  if (folder == nullptr) std::abort();
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(folder);
  return names;
}

std::optional<std::string> Contents(const char* name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

// One empty folder for every run, in the temporary folder (tmpfs where
// tools/fuzz.sh finds one). The
// fuzzer's own paths (corpus, dictionary, findings) are relative to where it
// started, so each run goes into the folder and comes back.
int startFolder = -1;
int runFolder = -1;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed however the fuzzer ends, as the tests' folders are.
  const std::filesystem::path folder = mvz::testing::MakeTestFolder("fuzz-options");
  startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  runFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startFolder < 0 || runFolder < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && words.size() < MostWords) {
    const std::size_t end = rest.find('\0');
    words.emplace_back(rest.substr(0, std::min(end, LongestWord)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());

  if (fchdir(runFolder) != 0) std::abort();
  MemoryFile out;
  MemoryFile errors;
  if (out.fd < 0 || errors.fd < 0) std::abort();
  const std::optional<int> status = mvz::flow::HandleCommandLine(arguments, out.fd, errors.fd);
  const std::string written = out.Close();
  const std::string complained = errors.Close();

  Check(OnlyPrintableLines(written) && OnlyPrintableLines(complained));
  switch (GetoptOutcome(words)) {
    case Outcome::Quiz:
      Check(!status && written.empty() && complained.empty());
      break;
    case Outcome::Help:
      Check(status == 0 && written.starts_with("Usage: mvz ") && complained.empty());
      break;
    case Outcome::Version:
      Check(status == 0 && written.starts_with("mvz ") && complained.empty());
      break;
    case Outcome::New:
      Check(status == 0 && complained.empty());
      Check(Contents("MVZ.DAD") == "-1       \r\n" && Contents("MVZ.SAI") == " 1 -1\r\n");
      Check(FolderEntries().size() == 2);
      unlink("MVZ.DAD");
      unlink("MVZ.SAI");
      break;
    case Outcome::Misuse:
      Check(status == 2 && written.empty() && complained.starts_with("mvz: ") &&
            complained.ends_with("\nTry 'mvz --help' for more information.\n"));
      break;
  }
  Check(FolderEntries().empty());
  if (fchdir(startFolder) != 0) std::abort();
  return 0;
}
