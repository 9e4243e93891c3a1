// The file a new ranking is written to before it replaces MVZ.SAI. It is
// made fresh for this run alone, without a name while it is written where
// the file system allows (else under a new name nobody else has used), so no
// leftover, link or other file in the folder is ever opened or overwritten.
// Only whoever runs the program can read it until it takes the old ranking's
// permission bits, just before it replaces it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "mvz/data_file_place.hpp"
#include "system/file_handle.hpp"

namespace mvz::records {

class NewRankingFile {
 public:
  // The bytes between starts of their write-back.
  static constexpr off_t DefaultWriteBackStep = off_t{2} << 20;

  // The ranking at `place` (decided when the run began, in `dataDirectory`)
  // must still be there (CheckRankingStillThere), or nothing is created. The
  // new file takes the permission bits and owner the old one had then.
  NewRankingFile(const DataFilePlace& place, int dataDirectory, off_t writeBackStep = DefaultWriteBackStep);
  NewRankingFile(const NewRankingFile&) = delete;
  NewRankingFile& operator=(const NewRankingFile&) = delete;
  // A file that has not replaced the ranking is removed (or, without a
  // name, simply let go).
  ~NewRankingFile();

  // Writes `bytes` at the end of what has been written, or ends the run with
  // run-time error 101. Every few MiB the disk is told to start on them, so
  // the final flush has little left to wait for.
  void Append(std::string_view bytes);

  // Gives the file the old ranking's owner (where allowed) and permission
  // bits, flushes it to the disk, puts it in the old one's place and flushes
  // the folder: at every moment the folder holds the old ranking or the new
  // one, whole.
  void ReplaceRanking();

 private:
  void CreateNamed();
  void LinkUnderNewName();

  const DataFilePlace& place_;
  int directory_;  // place_'s folder
  off_t writeBackStep_;
  struct stat old_ {};
  system::FileHandle file_;
  std::string name_;  // empty while the file has no name
  off_t written_ = 0;
  off_t sentToDisk_ = 0;  // bytes whose write-back has been started
  bool replaced_ = false;
};

}  // namespace mvz::records
