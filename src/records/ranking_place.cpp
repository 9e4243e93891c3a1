/*
 * Ties the ranking to one folder handle and name at start-up, then tests, before a replacement,
 * that the link and the file found through them still allow it; failures leave as exceptions.
 */
#include "records/ranking_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "mvz/records/ranking.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"
#include "records/data_files.hpp"

namespace mvz::records {

FoundRanking FindRanking(int dataDirectory) {
  system::FoundFile found = FindDataFile(dataDirectory, RankingFileName);
  FoundRanking ranking;
  ranking.file = OpenFoundDataFile(found, O_RDONLY, dataDirectory, RankingFileName);
  // Moved only after the open above, which still needs `found` whole; from here `place` owns the
  // folder handle.
  ranking.place.folder = std::move(found.folder);
  ranking.place.name = found.name;
  ranking.place.found = found.status;
  ranking.place.link = found.link;
  return ranking;
}

void CheckRankingStillThere(const DataFilePlace& place, int dataDirectory) {
  const std::string name(RankingFileName);
  if (place.link) {
    struct stat now {};
    if (!system::StatusIn(dataDirectory, name, now)) {
      // Copied at once, since building the exception may make calls that overwrite errno.
      const int error = errno;
      throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskRead), dataDirectory, RankingFileName,
                              error);
    }
    if (system::IdentityOf(now) != system::IdentityOf(*place.link)) {
      throw system::FileRefusal(
          ErrorCode::FileAccessDenied, dataDirectory, RankingFileName,
          // TRANSLATORS: follows "MVZ.SAI in FOLDER: ".
          Translated("no longer the link it was when the test began, so the ranking was not "
                     "replaced (the next test brings it up to date); the result is in MVZ.DAD"));
    }
  }
  // Looked up relative to the folder handle kept since start-up, so a data folder link changed
  // meanwhile cannot redirect it. The result is not compared with `place.found`: a different file
  // under the name passes.
  struct stat there {};
  if (!system::StatusIn(place.folder.Get(), place.name, there)) {
    const int error = errno;
    throw system::FileError(system::OpenErrorCode(error, ErrorCode::DiskRead), place.folder.Get(), place.name, error);
  }
  // A rename cannot put a file over a directory, so this gives the same EISDIR before any
  // replacing starts.
  if (S_ISDIR(there.st_mode)) {
    throw system::FileError(ErrorCode::FileAccessDenied, place.folder.Get(), place.name, EISDIR);
  }
}

}  // namespace mvz::records
