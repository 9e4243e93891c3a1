// The texts the package installs for people to read, as the source holds
// them: the manual pages, the catalogue of the messages, the menu entry.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#ifndef MVZ_SOURCE_DIR
#error "MVZ_SOURCE_DIR must be defined by the build"
#endif

namespace mvz::testing {

inline std::filesystem::path SourcePath(const std::string& relative) {
  return std::filesystem::path(MVZ_SOURCE_DIR) / relative;
}

inline std::string ReadSource(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace mvz::testing
