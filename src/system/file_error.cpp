#include "system/file_error.hpp"

#include <cerrno>
#include <cstring>

#include "system/message_bytes.hpp"

namespace mvz::system {

ErrorCode OpenErrorCode(int error, ErrorCode otherwise) {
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

std::string FileInFolder(std::string_view name, int folder) { return QuotedName(name) + " in " + FolderName(folder); }

std::string FileErrorText(ErrorCode code, int folder, std::string_view name, int error) {
  std::string diagnostic = FileInFolder(name, folder);
  diagnostic += ": ";
  diagnostic += std::strerror(error);
  diagnostic += "; ";
  diagnostic += AdviceFor(code);
  return diagnostic;
}

RunError FileError(ErrorCode code, int folder, std::string_view name, int error, SourcePlace where) {
  return RunError(code, FileErrorText(code, folder, name, error), where);
}

struct stat StatusOf(const NamedFile& file, SourcePlace where) {
  struct stat status {};
  if (fstat(file.fd, &status) != 0) throw file.Error(ErrorCode::DiskRead, errno, where);
  return status;
}

}  // namespace mvz::system
