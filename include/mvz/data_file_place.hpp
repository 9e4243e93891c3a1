// Where a data file lives, decided once, when the run began, and kept for
// the whole run: the program never looks the way there up again.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "system/file_handle.hpp"

namespace mvz {

struct DataFilePlace {
  system::FileHandle folder;    // the folder that holds the file itself (O_PATH)
  std::string name;     // its name there
  struct stat found {}; // the file as it was then: identity, owner, group, mode
  // When the name in the data folder was the user's own link to the file:
  // that link as it was then, to tell later whether it still stands.
  std::optional<struct stat> link;
};

}  // namespace mvz
