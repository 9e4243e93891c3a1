// A temporary data directory holding the register and the ranking, removed
// when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mvz::testing {

// The smallest starting pair: one end-marker line, and the ranking line " 1 -1".
inline constexpr std::string_view StartingRegister = "-1       \r\n";
inline constexpr std::string_view StartingRanking = " 1 -1\r\n";

class DataDirectory {
 public:
  // Creates the directory with the starting pair in it.
  DataDirectory();
  ~DataDirectory();
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  // An open descriptor of the directory, for RunState::dataDirectory.
  [[nodiscard]] int Fd() const { return fd_; }

  void Write(std::string_view name, std::string_view bytes) const;
  [[nodiscard]] std::string Read(std::string_view name) const;
  [[nodiscard]] bool Exists(std::string_view name) const;
  void Remove(std::string_view name) const;
  // True when a new ranking of some run is still in the folder under a name of
  // its own ("MVZ.SAI." and a suffix) rather than renamed into place.
  [[nodiscard]] bool HoldsATemporaryRanking() const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace mvz::testing
