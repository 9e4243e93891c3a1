// Where the ranking really lives. MVZ.SAI may be a symbolic link (one the
// link rule lets us follow): the link is kept, and the file it points to is
// the one a rebuild replaces, in that file's own folder.
#pragma once

#include <string>

#include "mvz/file_handle.hpp"

namespace mvz::records {

struct RankingPlace {
  FileHandle folder;  // the folder that holds the ranking file itself
  std::string name;   // its name there
};

// MVZ.SAI in `dataDirectory`, or the file its link points to. An untrusted
// link is run-time error 5, a missing ranking 2.
RankingPlace FindRanking(int dataDirectory);

}  // namespace mvz::records
