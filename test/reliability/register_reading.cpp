#include "register_reading.hpp"

#include "candidate_model.hpp"

namespace mvz::reliability {

RegisterReading ReadRegister(std::string_view bytes, const std::vector<std::string>& expectedLines) {
  RegisterReading reading;
  for (const auto& line : expectedLines) reading.timesSeen.emplace(line, 0);
  while (!bytes.empty()) {
    // A line ends at its first line feed; a carriage return must stand right
    // before it and nowhere else, or two lines have been glued together.
    const std::size_t feed = bytes.find('\n');
    const std::string_view line = bytes.substr(0, feed == std::string_view::npos ? bytes.size() : feed + 1);
    bytes.remove_prefix(line.size());
    const bool whole = line.ends_with("\r\n") && line.find('\r') == line.size() - 2;
    const auto expected = reading.timesSeen.find(std::string(line));
    if (!whole) {
      reading.faults.push_back("not a whole line: " + Visible(line));
    } else if (line == EndMarkerLine) {
      ++reading.markers;
    } else if (expected != reading.timesSeen.end()) {
      ++expected->second;
    } else {
      reading.faults.push_back("no run appends this line: " + Visible(line));
    }
    ++reading.lines;
  }
  return reading;
}

}  // namespace mvz::reliability
