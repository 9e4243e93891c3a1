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

#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/stop_check.hpp"
#include "records/ranking_place.hpp"

namespace mvz::records {

class NewRankingFile final : public engine::ByteSink {
 public:
  // The ranking at `place` (decided when the run began, in `dataDirectory`)
  // must still be there (CheckRankingStillThere), or nothing is created. The
  // new file takes the permission bits and owner the old one had then.
  NewRankingFile(const DataFilePlace& place, int dataDirectory);
  NewRankingFile(const NewRankingFile&) = delete;
  NewRankingFile& operator=(const NewRankingFile&) = delete;
  // A file that has not replaced the ranking is removed (or, without a
  // name, simply let go).
  ~NewRankingFile() override;

  // Sets aside the blocks the whole ranking will fill: the file system then
  // has no block to find at each page written, and a disk without room for
  // it ends the run with run-time error 101 before anything is written.
  void Reserve(std::uint64_t total) override;
  // Writes `bytes` at the end of what has been written, or ends the run with
  // run-time error 101.
  void Append(std::string_view bytes) override;
  // Tells the disk to start on what has been written, so that the final
  // flush has little left to wait for.
  void StartWriteBack(std::uint64_t from, std::uint64_t to) override;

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
  struct stat old_ {};
  system::FileHandle file_;
  std::string name_;  // empty while the file has no name
  off_t written_ = 0;
  bool replaced_ = false;
};

// Removes what a rebuild killed before its end left in the folder of the
// ranking at `place`: the new rankings it had named ("MVZ.SAI." and 16
// hexadecimal digits, the names this program gives them). Only a regular
// file with no other name, of this user's group or the folder's, is
// removed; anything else under such a name is left alone. Called under the
// rebuild's lock, while no other rebuild can be writing one.
void RemoveLeftoverRankings(const DataFilePlace& place);

// Replaces the ranking at `place` (decided when the run began in
// `dataDirectory`) with the ranking of `counts`, which `engine` writes into a
// NewRankingFile. It is the engine's last pass: its threads are let go while
// the new ranking is flushed to the disk. `meanwhile` is done alongside the
// writing (Engine::WriteRanking).
void WriteNewRanking(engine::Engine& engine, const engine::RegisterCounts& counts, const DataFilePlace& place,
                     int dataDirectory, const system::StopCheck& stop = {}, const engine::Alongside& meanwhile = {});

}  // namespace mvz::records
