// Where the ranking really lives, decided once when the run begins. MVZ.SAI
// may be the candidate's own symbolic link: the link is kept, and the file
// it points to is the one a rebuild replaces, in that file's own folder.
#pragma once

#include "mvz/data_file_place.hpp"
#include "system/file_handle.hpp"

namespace mvz::records {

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

// The ranking in its place opened anew for reading (run-time error 2 when it
// is gone).
system::FileHandle OpenRankingAt(const DataFilePlace& place);

}  // namespace mvz::records
