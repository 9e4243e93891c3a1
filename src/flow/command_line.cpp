// The command line options and the new starting pair.
#include "flow/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "mvz/file_handle.hpp"
#include "records/data_files.hpp"
#include "records/durable_write.hpp"
#include "terminal/message_bytes.hpp"
#include "terminal/system_calls.hpp"

#ifndef MVZ_VERSION
#error "MVZ_VERSION must be defined by the build"
#endif

namespace mvz::flow {
namespace {

constexpr std::string_view UsageLine = "usage: mvz [--help | --version | --new]\n";

constexpr std::string_view HelpText =
    "usage: mvz [--help | --version | --new]\n"
    "MERVALOZ, an intelligence quiz in Portuguese for the text terminal.\n"
    "\n"
    "With no option, mvz runs the quiz in the current folder, which must hold\n"
    "the register MVZ.DAD and the ranking MVZ.SAI. It never creates them itself.\n"
    "\n"
    "  --new      write a new register and ranking in the current folder\n"
    "             (refused when either file is already there)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and the licence, and exit\n"
    "\n"
    "Quick start in an empty folder:  mvz --new  then  mvz\n"
    "Every answer is a line ended with Enter; letters and words in capitals.\n"
    "To leave: choice 3 on the opening screen, or Ctrl-C at any moment.\n"
    "The terminal needs at least 80 columns and 24 rows.\n"
    "Printed score sheets go to the file LPT1 here, or to MVZ_PRINTER.\n"
    "More in the manual page: man 6 mvz\n";

constexpr std::string_view VersionText =
    "mvz " MVZ_VERSION "\n"
    "Copyright (c) 2026 The mvz developers\n"
    "MIT License: use, copy, modify and distribute it freely.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct StartingFile {
  const char* name;
  std::string_view bytes;
};
// The register holds one end-marker line, the ranking one line with score -1.
constexpr std::array StartingPair{
    StartingFile{records::RegisterFileName.data(), "-1       \r\n"},
    StartingFile{records::RankingFileName.data(), " 1 -1\r\n"},
};

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The current folder's path for a message, quoted as every outside byte is,
// so that an odd folder name cannot drive the terminal.
std::string FolderForMessages() {
  std::array<char, 4096> path{};
  if (getcwd(path.data(), path.size()) == nullptr) return "the current folder";
  return terminal::QuotedName(path.data());
}

// Writes all of `bytes` and waits for the disk; returns 0 or the error number.
int WriteWhole(int fd, std::string_view bytes) {
  return terminal::WriteAll(fd, bytes) && records::SyncToDisk(fd) ? 0 : errno;
}

// Removes `name` only while it is still the file open on `fd`: a file that
// someone put there meanwhile is left alone.
void RemoveIfOurs(int folder, const char* name, int fd) {
  struct stat ours {};
  struct stat there {};
  if (fstat(fd, &ours) != 0 || fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) unlinkat(folder, name, 0);
}

void SayExists(std::FILE* errors, const char* name, const std::string& folder) {
  Put(errors, std::string("mvz: ") + name + " already exists in " + folder + "; nothing was written\n");
}

void SayFailed(std::FILE* errors, const char* what, const char* name, const std::string& folder,
               int error) {
  Put(errors, std::string("mvz: cannot ") + what + " " + name + " in " + folder + ": " +
                  std::strerror(error) + "; nothing was left behind\n");
}

}  // namespace

std::optional<int> HandleCommandLine(std::span<const char* const> arguments, std::FILE* out,
                                     std::FILE* errors) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view option = arguments.size() == 1 ? arguments[0] : "";
  if (option == "--help") {
    Put(out, HelpText);
    return OptionDone;
  }
  if (option == "--version") {
    Put(out, VersionText);
    return OptionDone;
  }
  if (option == "--new") return CreateStartingPair(out, errors);
  Put(errors, UsageLine);
  return OptionMisused;
}

int CreateStartingPair(std::FILE* out, std::FILE* errors) {
  const std::string folderName = FolderForMessages();
  const FileHandle folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) {
    const char* cause = std::strerror(errno);
    Put(errors, "mvz: cannot open the current folder " + folderName + ": " + cause + "\n");
    return OptionFailed;
  }
  // Both names are looked at before anything is made, so that an existing
  // ranking is never joined by a new register (or the other way round).
  for (const StartingFile& file : StartingPair) {
    struct stat there {};
    if (fstatat(folder.Get(), file.name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
      SayExists(errors, file.name, folderName);
      return OptionFailed;
    }
    if (errno != ENOENT) {
      SayFailed(errors, "look at", file.name, folderName, errno);
      return OptionFailed;
    }
  }
  std::array<FileHandle, StartingPair.size()> made;
  for (std::size_t i = 0; i < StartingPair.size(); ++i) {
    const StartingFile& file = StartingPair[i];
    made[i] = FileHandle(openat(folder.Get(), file.name,
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const int notMade = made[i].Get() < 0 ? errno : 0;
    const int cause = notMade != 0 ? notMade : WriteWhole(made[i].Get(), file.bytes);
    if (cause != 0) {
      for (std::size_t j = 0; j <= i; ++j) {
        if (made[j].Get() >= 0) RemoveIfOurs(folder.Get(), StartingPair[j].name, made[j].Get());
      }
      if (cause == EEXIST) {
        SayExists(errors, file.name, folderName);
      } else {
        SayFailed(errors, notMade != 0 ? "create" : "write", file.name, folderName, cause);
      }
      return OptionFailed;
    }
  }
  fsync(folder.Get());  // the new names reach the disk with their contents
  Put(out, "mvz: a new register MVZ.DAD and ranking MVZ.SAI are in " + folderName +
               "\nStart the quiz there with: mvz\n");
  return OptionDone;
}

}  // namespace mvz::flow
