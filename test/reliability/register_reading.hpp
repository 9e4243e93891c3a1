// The register read back line by line, as the checks after many runs see it:
// every line must be whole and be either an end marker or a line some run
// was expected to append.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mvz::reliability {

struct RegisterReading {
  std::size_t lines = 0;    // whole lines read
  std::size_t markers = 0;  // end-marker lines among them
  std::map<std::string, std::size_t> timesSeen;  // each expected line, how often
  std::vector<std::string> faults;  // lines that are partial, glued or unknown
};

// Reads `bytes` against `expectedLines`, the candidate lines (with their line
// ends) that may appear.
RegisterReading ReadRegister(std::string_view bytes, const std::vector<std::string>& expectedLines);

}  // namespace mvz::reliability
