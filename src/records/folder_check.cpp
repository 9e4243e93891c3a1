// Before a test begins: can this folder record it? A candidate must not
// answer four sections only to learn that the result cannot be kept.
#include "mvz/records/ranking.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mvz/records/register.hpp"
#include "mvz/system/file_attributes.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/file_system_kind.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "records/data_files.hpp"
#include "records/machines_lock.hpp"
#include "records/ranking_state.hpp"
#include "records/rebuild_lock.hpp"

namespace mvz::records {
namespace {

[[noreturn]] void Refuse(int folder, std::string_view name, const std::string& why) {
  throw system::FileRefusal(ErrorCode::FileAccessDenied, folder, name, why);
}

// Whatever stands at the lock file's name never stops a test: one that
// cannot be trusted only leaves the ranking to a later test. But a name
// that cannot even be looked up (a disk error) is said now, as itself.
void CheckLockFileName(int dataDirectory) {
  const system::Lookup lookup = system::LookUpOnce(dataDirectory, LockFileName);
  if (lookup.found || lookup.foreignLinkOwner || lookup.error == ENOENT || lookup.error == ELOOP ||
      lookup.error == ENOTDIR) {
    return;
  }
  throw system::FileError(system::OpenErrorCode(lookup.error, ErrorCode::DiskRead), dataDirectory, LockFileName,
                          lookup.error);
}

// A share that other machines write keeps their candidates apart only by
// the lock made there by linking: one whose clients each keep their own
// copy, or that cannot link, would lose results or mix lines.
void CheckShare(int dataDirectory) {
  const system::FileSystemKind kind = system::FileSystemKindOfFolder(dataDirectory);
  if (kind.sharing == system::Sharing::ThisMachine) return;
  const std::string name(kind.name);
  if (kind.sharing == system::Sharing::Unusable) {
    Refuse(dataDirectory, RegisterFileName,
           Formatted(Translated("the folder is on a %s share, whose machines each write their own copy of the "
                                "files, so candidates on two machines would lose each other's results; take the "
                                "test in a folder on this machine, or on an NFS, SMB or sshfs share (see SHARING "
                                "BETWEEN MACHINES in 'man 6 mvz')"),
                     name.c_str()));
  }
  if (const int error = LinksFailIn(dataDirectory); error != 0) {
    Refuse(dataDirectory, RegisterFileName,
           Formatted(Translated("the folder is on a %s share where no link can be made (%s), so no lock can keep "
                                "candidates on two machines apart; take the test in a folder on this machine, or "
                                "on a share that makes links (see SHARING BETWEEN MACHINES in 'man 6 mvz')"),
                     name.c_str(), std::strerror(error)));
  }
}

// The descriptors the records open at once beyond those a run holds when it
// is checked here, at their most (the rebuild: the register for its end
// marker and for counting, the lock file, the new ranking, the folder for
// its flush, and the lookups on the way, each a folder and a file).
constexpr int DescriptorsTheRecordsNeed = 4;

}  // namespace

void CheckFolderCanRecord(const Ranking& found, const system::Pause& busy) {
  const Ranking::State& state = StateOf(found);
  // Its own error names what is wrong.
  const system::FileHandle register_ =
      OpenDataFile(state.dataDirectory, RegisterFileName, O_RDWR, ErrorCode::DiskRead, SourcePlace::Here(), busy);

  const DataFilePlace& ranking = state.place;
  const int folder = ranking.folder.Get();
  const struct stat folderStatus = system::StatusOf({folder, folder, "."});
  if (!system::MayUseIn(folder, ".", W_OK | X_OK)) {
    Refuse(folder, ranking.name,
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: "; "its folder" is the folder of the ranking. GROUP
           // stands for the name of a group.
           Translated("this user may not write its folder, so the ranking cannot be replaced; make the folder "
                      "writable by the candidates' group (chgrp GROUP, chmod 2775) or take the test in a "
                      "folder of your own"));
  }
  if (!system::MayRemoveFrom(folderStatus, ranking.found.st_uid, system::RunningUser())) {
    Refuse(folder, ranking.name,
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: "; %u is the number of the ranking's owner.
           Formatted(Translated("in this sticky folder only the ranking's owner (uid %u) or the folder's may "
                                "replace it; share a group folder instead (chgrp GROUP, chmod 2775, files 664)"),
                     static_cast<unsigned>(ranking.found.st_uid)));
  }
  if (!system::MayAccess(state.startUpFile.Get(), W_OK)) {
    // A file the system could not even be asked about is a failure of its own.
    if (const int error = errno; !system::IsRefusal(error)) {
      throw system::FileError(ErrorCode::DiskRead, folder, ranking.name, error);
    }
    if (const auto attribute = system::AttributeOf(folder, ranking.name); attribute != system::FileAttribute::None) {
      Refuse(folder, ranking.name,
             (attribute == system::FileAttribute::Immutable
                  ? Translated("it has the immutable attribute, so the ranking cannot be replaced; only root can "
                               "take it off (chattr -i)")
                  : Translated("it has the append-only attribute, so the ranking cannot be replaced; only root "
                               "can take it off (chattr -a)")));
    }
    Refuse(folder, ranking.name,
           // TRANSLATORS: follows "MVZ.SAI in FOLDER: ".
           Translated("the ranking is read-only for this user; make it writable (chmod 664) to take the test "
                      "here"));
  }
  CheckLockFileName(state.dataDirectory);
  CheckShare(state.dataDirectory);
  // A limit of open files too low for the end of the run is said now, not
  // after four sections. On a share the lock between machines needs two
  // more: the run's own file and the look at the lock's name.
  const bool onShare =
      system::FileSystemKindOfFolder(state.dataDirectory).sharing != system::Sharing::ThisMachine;
  if (!system::DescriptorsLeft(DescriptorsTheRecordsNeed + (onShare ? 2 : 0))) {
    throw system::FileError(ErrorCode::TooManyOpenFiles, state.dataDirectory, RegisterFileName, EMFILE);
  }
}

}  // namespace mvz::records
