// Before a test begins: can this folder record it? A candidate must not
// answer four sections only to learn that the result cannot be kept.
#include "records/ranking.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "mvz/run_error.hpp"
#include "mvz/translation.hpp"
#include "records/data_files.hpp"
#include "records/machines_lock.hpp"
#include "records/ranking_state.hpp"
#include "records/rebuild_lock.hpp"
#include "records/register.hpp"
#include "system/file_system_kind.hpp"

namespace mvz::records {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw RunError(ErrorCode::FileAccessDenied, why);
}

// A lock file that this user could not take, or that a mere reader of the
// register could hold, would cost every later ranking.
void CheckLockFile(int dataDirectory, const struct stat& registerStatus) {
  const system::Lookup lookup = system::LookUpOnce(dataDirectory, LockFileName);
  if (!lookup.found && lookup.error == ENOENT) return;  // the first rebuild makes it
  const std::string where = system::FileInFolder(LockFileName, dataDirectory);
  const std::string advice =
      // TRANSLATORS: ends each complaint about MVZ.LCK below, after "MVZ.LCK in FOLDER: what is wrong; ".
      std::string("; ") + Translated("its owner or the folder's owner should remove it (a rebuild makes a new one)");
  if (lookup.foreignLinkOwner) {
    Refuse(where + ": " +
           // TRANSLATORS: follows "MVZ.LCK in FOLDER: "; %u is the number of the link's owner.
           Formatted(Translated("a symbolic link of another user (uid %u)"),
                     static_cast<unsigned>(*lookup.foreignLinkOwner)) +
           advice);
  }
  if (!lookup.found || !S_ISREG(lookup.found->status.st_mode)) {
    // TRANSLATORS: follows "MVZ.LCK in FOLDER: ".
    Refuse(where + ": " + Translated("not a regular file") + advice);
  }
  if (lookup.found->status.st_uid == geteuid()) return;  // its bits are set right at the rebuild
  if (const std::string flaw = LockFileFlaw(lookup.found->status, registerStatus); !flaw.empty()) {
    // TRANSLATORS: follows "MVZ.LCK in FOLDER: "; %s is what is wrong with the lock file, one of the texts of
    // rebuild_lock.cpp ("it belongs to uid %u, ...").
    Refuse(where + ": " + Formatted(Translated("the ranking's lock file, but %s"), flaw.c_str()) + advice);
  }
  if (!system::MayAccess(lookup.found->file.Get(), R_OK | W_OK)) {
    Refuse(where + ": " +
           // TRANSLATORS: follows "MVZ.LCK in FOLDER: ".
           Translated("the ranking's lock file, which this user may not open; give it the register's group and "
                      "mode 660 (chgrp, chmod)"));
  }
}

// A share that other machines write keeps their candidates apart only by
// the lock made there by linking: one whose clients each keep their own
// copy, or that cannot link, would lose results or mix lines.
void CheckShare(int dataDirectory) {
  const system::FileSystemKind kind = system::FileSystemKindOfFolder(dataDirectory);
  if (kind.sharing == system::Sharing::ThisMachine) return;
  const std::string where = system::FileInFolder(RegisterFileName, dataDirectory);
  const std::string name(kind.name);
  if (kind.sharing == system::Sharing::Unusable) {
    Refuse(where + ": " +
           Formatted(Translated("the folder is on a %s share, whose machines each write their own copy of the "
                                "files, so candidates on two machines would lose each other's results; take the "
                                "test in a folder on this machine, or on an NFS, SMB or sshfs share (see SHARING "
                                "BETWEEN MACHINES in 'man 6 mvz')"),
                     name.c_str()));
  }
  if (const int error = LinksFailIn(dataDirectory); error != 0) {
    Refuse(where + ": " +
           Formatted(Translated("the folder is on a %s share where no link can be made (%s), so no lock can keep "
                                "candidates on two machines apart; take the test in a folder on this machine, or "
                                "on a share that makes links (see SHARING BETWEEN MACHINES in 'man 6 mvz')"),
                     name.c_str(), std::strerror(error)));
  }
}

}  // namespace

void CheckFolderCanRecord(const Ranking& found) {
  const Ranking::State& state = StateOf(found);
  // Its own error names what is wrong.
  const system::FileHandle register_ = OpenDataFile(state.dataDirectory, RegisterFileName, O_RDWR);

  const DataFilePlace& ranking = state.place;
  const int folder = ranking.folder.Get();
  const std::string where = system::FileInFolder(ranking.name, folder);
  const struct stat folderStatus = system::StatusOf({folder, folder, "."});
  if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    Refuse(where + ": " +
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: "; "its folder" is the folder of the ranking. GROUP
           // stands for the name of a group.
           Translated("this user may not write its folder, so the ranking cannot be replaced; make the folder "
                      "writable by the candidates' group (chgrp GROUP, chmod 2775) or take the test in a "
                      "folder of your own"));
  }
  const uid_t me = geteuid();
  if ((folderStatus.st_mode & S_ISVTX) != 0 && me != 0 && ranking.found.st_uid != me &&
      folderStatus.st_uid != me) {
    Refuse(where + ": " +
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: "; %u is the number of the ranking's owner.
           Formatted(Translated("in this sticky folder only the ranking's owner (uid %u) or the folder's may "
                                "replace it; share a group folder instead (chgrp GROUP, chmod 2775, files 664)"),
                     static_cast<unsigned>(ranking.found.st_uid)));
  }
  if (!system::MayAccess(state.startUpFile.Get(), W_OK)) {
    Refuse(where + ": " +
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: ".
           Translated("the ranking is read-only for this user; make it writable (chmod 664) to take the test "
                      "here"));
  }
  CheckLockFile(state.dataDirectory, system::StatusOf({register_.Get(), state.dataDirectory, RegisterFileName}));
  CheckShare(state.dataDirectory);
}

}  // namespace mvz::records
