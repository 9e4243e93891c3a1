#include "records/ranking_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "records/data_files.hpp"

namespace mvz::records {

RankingPlace FindRanking(int dataDirectory) {
  // The open applies the link rule and refuses anything but a regular file.
  (void)OpenDataFile(dataDirectory, RankingFileName, O_RDONLY);
  const std::string name(RankingFileName);
  std::array<char, 4096> target{};
  const ssize_t length = readlinkat(dataDirectory, name.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return {OpenDataFile(dataDirectory, ".", O_RDONLY | O_DIRECTORY), name};
  const std::string path(target.data(), static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {OpenDataFile(dataDirectory, ".", O_RDONLY | O_DIRECTORY), path};
  // A relative target is taken from the link's own folder, as the kernel does.
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  return {OpenDataFile(dataDirectory, folder, O_RDONLY | O_DIRECTORY), path.substr(slash + 1)};
}

}  // namespace mvz::records
