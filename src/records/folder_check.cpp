#include "records/folder_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "records/data_files.hpp"
#include "records/ranking_place.hpp"

namespace mvz::records {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw RunError(ErrorCode::FileAccessDenied, why);
}

}  // namespace

void CheckFolderCanRecord(int dataDirectory) {
  (void)OpenDataFile(dataDirectory, RegisterFileName, O_RDWR);  // its own error names what is wrong

  const RankingPlace ranking = FindRanking(dataDirectory);
  const int folder = ranking.folder.Get();
  const std::string name = ranking.name;
  const std::string in = FolderName(folder);
  const struct stat folderStatus = StatusOf(folder);
  struct stat rankingStatus {};
  if (fstatat(folder, ranking.name.c_str(), &rankingStatus, AT_SYMLINK_NOFOLLOW) != 0) {
    Refuse(Formatted(Translated("%s in %s: the ranking cannot be looked at; check that it is there"), name.c_str(),
                     in.c_str()));
  }
  if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    Refuse(Formatted(Translated("%s in %s: this user may not write its folder, so the ranking cannot be "
                                "replaced; make the folder writable by the candidates' group (chgrp GROUP, "
                                "chmod 2775) or take the test in a folder of your own"),
                     name.c_str(), in.c_str()));
  }
  const uid_t me = geteuid();
  if ((folderStatus.st_mode & S_ISVTX) != 0 && me != 0 && rankingStatus.st_uid != me &&
      folderStatus.st_uid != me) {
    Refuse(Formatted(Translated("%s in %s: in this sticky folder only the ranking's owner (uid %u) or the "
                                "folder's may replace it; share a group folder instead (chgrp GROUP, "
                                "chmod 2775, files 664)"),
                     name.c_str(), in.c_str(), static_cast<unsigned>(rankingStatus.st_uid)));
  }
  if (faccessat(folder, ranking.name.c_str(), W_OK, AT_EACCESS) != 0) {
    Refuse(Formatted(Translated("%s in %s: the ranking is read-only for this user; make it writable "
                                "(chmod 664) to take the test here"),
                     name.c_str(), in.c_str()));
  }
}

}  // namespace mvz::records
