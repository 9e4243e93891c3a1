// Where the ranking really lives, decided once when the run begins. MVZ.SAI
// may be the candidate's own symbolic link: the link is kept, and the file
// it points to is the one a rebuild replaces, in that file's own folder. The
// program never looks the way there up again.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "mvz/system/file_handle.hpp"

namespace mvz::records {

struct DataFilePlace {
  system::FileHandle folder;  // the folder that holds the file itself (O_PATH)
  std::string name;           // its name there
  struct stat found {};       // the file as it was then: identity, owner, group, mode
  // When the name in the data folder was the user's own link to the file:
  // that link as it was then, to tell later whether it still stands.
  std::optional<struct stat> link;
};

struct FoundRanking {
  DataFilePlace place;
  system::FileHandle file;  // the ranking found there, open for reading
};

// MVZ.SAI in `dataDirectory`, or the file the candidate's own link there
// points to, looked up once. Another user's link is run-time error 5, a
// missing ranking 2.
FoundRanking FindRanking(int dataDirectory);

// Before the ranking is replaced: what stands in its place now must still be
// there to be replaced (run-time error 2 otherwise, as when the ranking has
// been removed), and when the place was reached through the candidate's own
// link, that link must still be the one found at start-up (run-time error 5
// otherwise: the ranking is then left for the next test to bring up to
// date). Whatever else stands at the name by now is replaced as a name: the
// rename never follows it.
void CheckRankingStillThere(const DataFilePlace& place, int dataDirectory);

}  // namespace mvz::records
