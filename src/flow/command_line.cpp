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

#include "mvz/run_error.hpp"
#include "records/ranking.hpp"
#include "records/register.hpp"
#include "system/file_error.hpp"
#include "system/file_handle.hpp"
#include "system/message_bytes.hpp"
#include "system/system_calls.hpp"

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
  std::string bytes;
};
// The register holds one end-marker line, the ranking one line with score -1.
std::array<StartingFile, 2> StartingPair() {
  return {StartingFile{records::RegisterFileName.data(), records::EndMarkerLineOf(-1)},
          StartingFile{records::RankingFileName.data(), std::string(records::StartingRankingLine)}};
}

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Writes all of `bytes` and waits for the disk; returns 0 or the error number.
int WriteWhole(int fd, std::string_view bytes) {
  return system::WriteAll(fd, bytes) && system::SyncToDisk(fd) ? 0 : errno;
}

// Removes `name` only while it is still the file open on `fd`: a file that
// someone put there meanwhile is left alone. Should that fail too, there is
// nothing better left to do than to report the first failure.
void RemoveIfOurs(int folder, const char* name, int fd) {
  struct stat ours {};
  struct stat there {};
  if (fstat(fd, &ours) != 0 || fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) (void)unlinkat(folder, name, 0);
}

void SayExists(std::FILE* errors, const char* name, int folder) {
  Put(errors, std::string("mvz: ") + system::FileInFolder(name, folder) + " already exists; nothing was written\n");
}

// The failure of `name` in `folder` as every data-file failure reads, and
// that the pair was taken back. No run-time error is made for it: with no
// descriptor left, the sanitizers' check of a new object's type fails.
int SayFailed(std::FILE* errors, const char* name, int folder, int error) {
  const ErrorCode code = system::OpenErrorCode(error, ErrorCode::DiskWrite);
  Put(errors, "mvz: " + system::FileErrorText(code, folder, name, error) + "; nothing was left behind\n");
  return OptionFailed;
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
  const std::array<StartingFile, 2> pair = StartingPair();
  const system::FileHandle folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return SayFailed(errors, ".", AT_FDCWD, errno);
  // Both names are looked at before anything is made, so that an existing
  // ranking is never joined by a new register (or the other way round).
  for (const StartingFile& file : pair) {
    struct stat there {};
    if (fstatat(folder.Get(), file.name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
      SayExists(errors, file.name, folder.Get());
      return OptionFailed;
    }
    if (errno != ENOENT) return SayFailed(errors, file.name, folder.Get(), errno);
  }
  std::array<system::FileHandle, 2> made;
  const auto takeBack = [&] {
    for (std::size_t j = 0; j < made.size(); ++j) {
      if (made[j].IsOpen()) RemoveIfOurs(folder.Get(), pair[j].name, made[j].Get());
    }
  };
  for (std::size_t i = 0; i < pair.size(); ++i) {
    const StartingFile& file = pair[i];
    made[i] = system::FileHandle(openat(folder.Get(), file.name,
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const int cause = !made[i].IsOpen() ? errno : WriteWhole(made[i].Get(), file.bytes);
    if (cause == 0) continue;
    takeBack();
    if (cause == EEXIST) {
      SayExists(errors, file.name, folder.Get());
      return OptionFailed;
    }
    return SayFailed(errors, file.name, folder.Get(), cause);
  }
  // The new names reach the disk with their contents, or the pair is taken back.
  if (!system::SyncToDisk(folder.Get())) {
    const int cause = errno;
    takeBack();
    return SayFailed(errors, ".", folder.Get(), cause);
  }
  Put(out, "mvz: a new register MVZ.DAD and ranking MVZ.SAI are in " + system::FolderName(AT_FDCWD) +
               "\nStart the quiz there with: mvz\n");
  return OptionDone;
}

}  // namespace mvz::flow
