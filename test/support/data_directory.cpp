/*
 * Makes a fresh folder with its two starting files and an open descriptor on it; tests then write,
 * read and delete files there by name, and destruction closes the descriptor and removes the
 * folder.
 */
#include "data_directory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_folders.hpp"

namespace mvz::testing {

DataDirectory::DataDirectory() : path_(MakeTestFolder("test")) {
  fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Write("MVZ.DAD", StartingRegister);
  Write("MVZ.SAI", StartingRanking);
}

DataDirectory::~DataDirectory() {
  if (fd_ >= 0) close(fd_);
  RemoveTestFolder(path_);
}

void DataDirectory::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file");
}

// A missing file reads as empty, just as a file of no bytes does; Exists tells the two apart.
std::string DataDirectory::Read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool DataDirectory::Exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

// A name that is not there is no error.
void DataDirectory::Remove(std::string_view name) const { std::filesystem::remove(path_ / name); }

bool DataDirectory::HoldsATemporaryRanking() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    // The closing dot keeps MVZ.SAI itself, the ranking in place, from matching.
    if (entry.path().filename().string().starts_with("MVZ.SAI.")) return true;
  }
  return false;
}

}  // namespace mvz::testing
