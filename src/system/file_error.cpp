#include "mvz/system/file_error.hpp"

#include <cerrno>
#include <cstring>

#include "mvz/system/data_file_names.hpp"
#include "mvz/system/file_attributes.hpp"
#include "mvz/system/message_bytes.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"

namespace mvz::system {
namespace {

// What to do when a data file is missing, told by whether its partner is
// there: a lone file needs its own partner back, not a new pair beside it
// (which --new refuses to make).
std::string MissingFileAdvice(int folder, std::string_view name) {
  const std::string_view partner = name == RegisterFileName  ? RankingFileName
                                   : name == RankingFileName ? RegisterFileName
                                                             : std::string_view();
  if (partner.empty()) return std::string(AdviceFor(ErrorCode::FileNotFound));
  struct stat there {};
  const std::string partnerName(partner);
  const std::string missing(name);
  if (!StatusIn(folder, partnerName, there)) {
    // TRANSLATORS: follows "MVZ.DAD in FOLDER: the system's error text; "; the two %s are MVZ.DAD and
    // MVZ.SAI, and "there" is that folder.
    return Formatted(Translated("neither %s nor %s is there: start a new pair there with 'mvz --new', "
                                "or go to the folder that holds them"),
                     std::string(RegisterFileName).c_str(), std::string(RankingFileName).c_str());
  }
  // TRANSLATORS: follows "MVZ.SAI in FOLDER: the system's error text; "; the first and the third %s are the
  // missing file, the second the one still in that folder.
  return Formatted(Translated("%s belongs with %s, which is still there: put %s back from a copy, "
                              "or start a new pair in an empty folder with 'mvz --new'"),
                   missing.c_str(), partnerName.c_str(), missing.c_str());
}

// The system's reason for `error`, and for a refusal of a file with an
// attribute that not even its owner may override, the attribute: an
// append-only file is no matter of permission.
std::string ReasonFor(int folder, std::string_view name, int error) {
  std::string reason = std::strerror(error);
  if (error != EPERM) return reason;
  switch (AttributeOf(folder, name)) {
    case FileAttribute::AppendOnly:
      reason += Translated(" (it has the append-only attribute: only root can take it off, with chattr -a)");
      break;
    case FileAttribute::Immutable:
      reason += Translated(" (it has the immutable attribute: only root can take it off, with chattr -i)");
      break;
    case FileAttribute::None: break;
  }
  return reason;
}

// What to do about it: for an attribute that refused it, nothing about
// permissions (those are right); otherwise the code's advice.
std::string AdviceOnFile(ErrorCode code, int folder, std::string_view name, int error) {
  if (code == ErrorCode::FileNotFound) return MissingFileAdvice(folder, name);
  if (error == EPERM && AttributeOf(folder, name) != FileAttribute::None) {
    return Translated("the permissions need no change; once root has taken the attribute off, try again");
  }
  return std::string(AdviceFor(code));
}

}  // namespace

ErrorCode OpenErrorCode(int error, ErrorCode otherwise) {
  // ENOTDIR joins ENOENT because a path that runs through a non-folder cannot lead to a file.
  // ELOOP is also what an open with O_NOFOLLOW gives when the name is a symbolic link.
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
      return ErrorCode::FileAccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyOpenFiles;
    default:
      return otherwise;
  }
}

std::string FileInFolder(std::string_view name, int folder) {
  // TRANSLATORS: a data file's name and the path of its folder (or the text "its folder"); ": " and what is
  // wrong with the file follow.
  return Formatted(Translated("%s in %s"), QuotedName(name).c_str(), FolderName(folder).c_str());
}

std::string FileErrorText(ErrorCode code, int folder, std::string_view name, int error) {
  return FileInFolder(name, folder) + ": " + ReasonFor(folder, name, error) + "; " +
         AdviceOnFile(code, folder, name, error);
}

std::string FileRefusalText(int folder, std::string_view name, std::string_view why) {
  return FileInFolder(name, folder) + ": " + std::string(why);
}

RunError FileRefusal(ErrorCode code, int folder, std::string_view name, std::string_view why, SourcePlace where) {
  return RunError(code, FileRefusalText(folder, name, why), where);
}

RunError FileError(ErrorCode code, int folder, std::string_view name, int error, SourcePlace where) {
  return RunError(code, FileInFolder(name, folder) + ": " + ReasonFor(folder, name, error),
                  AdviceOnFile(code, folder, name, error), where);
}

struct stat StatusOf(const NamedFile& file, SourcePlace where) {
  struct stat status {};
  if (!StatusOfOpen(file.fd, status)) throw file.Error(ErrorCode::DiskRead, errno, where);
  return status;
}

}  // namespace mvz::system
