// A name looked up once: what it stood for is what is opened, whatever the
// name is made to stand for afterwards, and only the user's own links (and,
// past them, root's) are followed.
#include "mvz/system/file_lookup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "data_directory.hpp"

namespace mvz::system {
namespace {

namespace fs = std::filesystem;
using testing::DataDirectory;

// A user who is not running the tests, to own links (as root only).
constexpr uid_t SomeoneElse = 4321;

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A link at `path` to `target`, owned by `owner` (when not the caller: root only).
void MakeLink(const fs::path& target, const fs::path& path, std::optional<uid_t> owner = std::nullopt) {
  fs::create_symlink(target, path);
  if (owner) {
    ASSERT_EQ(lchown(path.c_str(), *owner, static_cast<gid_t>(-1)), 0);
  }
}

std::string ContentOf(int fd) {
  std::string bytes(256, '\0');
  const ssize_t count = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return bytes;
}

struct LookupCase {
  const char* what;
  std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
  bool needsRoot = false;
  // What is found: the bytes of the regular file found, its name and the
  // last part of its folder's path; or the error and whose link stopped it.
  std::optional<std::string> bytes = std::nullopt;
  std::string name = {};
  std::string folderEnd = {};
  bool throughLink = false;
  int error = 0;
  std::optional<uid_t> foreignOwner = std::nullopt;
};

TEST(LookUpOnce, FollowsOnlyTheUsersOwnLinks) {
  const bool root = geteuid() == 0;
  const LookupCase cases[] = {
      {.what = "a regular file", .make = [](const fs::path& f, const fs::path&) { WriteFile(f / "DATA", "here"); },
       .bytes = "here", .name = "DATA", .folderEnd = "here"},
      {.what = "the user's link to a file elsewhere",
       .make = [](const fs::path& f, const fs::path& e) {
         WriteFile(e / "real", "there");
         MakeLink(e / "real", f / "DATA");
       },
       .bytes = "there", .name = "real", .folderEnd = "there", .throughLink = true},
      {.what = "a relative link, taken from the link's folder",
       .make = [](const fs::path& f, const fs::path&) {
         fs::create_directory(f / "sub");
         WriteFile(f / "sub" / "real", "beside");
         MakeLink("sub/real", f / "DATA");
       },
       .bytes = "beside", .name = "real", .folderEnd = "sub", .throughLink = true},
      {.what = "a chain of the user's links through a linked folder",
       .make = [](const fs::path& f, const fs::path& e) {
         fs::create_directory(e / "inner");
         WriteFile(e / "inner" / "real", "deep");
         MakeLink(e, f / "to-elsewhere");
         MakeLink("to-elsewhere/inner/real", f / "DATA");
       },
       .bytes = "deep", .name = "real", .folderEnd = "inner", .throughLink = true},
      {.what = "another user's link in the folder",
       .make = [](const fs::path& f, const fs::path& e) {
         WriteFile(e / "real", "not to be reached");
         MakeLink(e / "real", f / "DATA", SomeoneElse);
       },
       .needsRoot = true, .error = EPERM, .foreignOwner = SomeoneElse},
      {.what = "another user's link past the user's own",
       .make = [](const fs::path& f, const fs::path& e) {
         WriteFile(e / "real", "not to be reached");
         MakeLink(e / "real", e / "theirs", SomeoneElse);
         MakeLink(e / "theirs", f / "DATA");
       },
       .needsRoot = true, .error = EPERM, .foreignOwner = SomeoneElse},
      {.what = "a dangling link of the user's",
       .make = [](const fs::path& f, const fs::path& e) { MakeLink(e / "none", f / "DATA"); }, .error = ENOENT},
      {.what = "links in a loop",
       .make = [](const fs::path& f, const fs::path&) {
         MakeLink("other", f / "DATA");
         MakeLink("DATA", f / "other");
       },
       .error = ELOOP},
      {.what = "nothing", .make = [](const fs::path&, const fs::path&) {}, .error = ENOENT},
      {.what = "a file where a folder should be on the way",
       .make = [](const fs::path& f, const fs::path& e) {
         WriteFile(e / "plain", "x");
         MakeLink(e / "plain" / "real", f / "DATA");
       },
       .error = ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    const DataDirectory here;
    const DataDirectory there;
    fs::create_directory(here.Path() / "here");
    fs::create_directory(there.Path() / "there");
    c.make(here.Path() / "here", there.Path() / "there");
    const int folder = open((here.Path() / "here").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const Lookup lookup = LookUpOnce(folder, "DATA");
    close(folder);
    EXPECT_EQ(lookup.foreignLinkOwner, c.foreignOwner);
    if (!c.bytes) {
      EXPECT_FALSE(lookup.found.has_value());
      EXPECT_EQ(lookup.error, c.error);
      continue;
    }
    ASSERT_TRUE(lookup.found.has_value()) << "error " << lookup.error;
    EXPECT_TRUE(S_ISREG(lookup.found->status.st_mode));
    EXPECT_EQ(lookup.found->name, c.name);
    EXPECT_EQ(lookup.found->link.has_value(), c.throughLink);
    const std::string folderPath = fs::read_symlink("/proc/self/fd/" + std::to_string(lookup.found->folder.Get()));
    EXPECT_TRUE(folderPath.ends_with("/" + c.folderEnd)) << folderPath;
    const int fd = OpenFound(*lookup.found, O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ContentOf(fd), *c.bytes);
    close(fd);
  }
}

// Anything at all is found, for the caller to judge: a FIFO is not opened
// (nothing could wait on it), a folder is a folder.
TEST(LookUpOnce, FindsOtherTypesWithoutOpeningThem) {
  const DataDirectory directory;
  ASSERT_EQ(mkfifo((directory.Path() / "FIFO").c_str(), 0600), 0);
  fs::create_directory(directory.Path() / "FOLDER");
  const Lookup fifo = LookUpOnce(directory.Fd(), "FIFO");
  ASSERT_TRUE(fifo.found.has_value());
  EXPECT_TRUE(S_ISFIFO(fifo.found->status.st_mode));
  const Lookup folder = LookUpOnce(directory.Fd(), "FOLDER");
  ASSERT_TRUE(folder.found.has_value());
  EXPECT_TRUE(S_ISDIR(folder.found->status.st_mode));
}

// Once looked up, the file found is the file opened: a name swapped for a
// link, a renamed-over file or a removed one changes nothing.
TEST(OpenFound, OpensTheFileFoundWhateverTheNameIsMadeToStandForSince) {
  const struct {
    const char* what;
    std::function<void(const fs::path& folder)> afterwards;
  } cases[] = {
      {"the name swapped for a link to another file",
       [](const fs::path& f) {
         WriteFile(f / "other", "other file");
         fs::remove(f / "DATA");
         fs::create_symlink(f / "other", f / "DATA");
       }},
      {"another file renamed over the name",
       [](const fs::path& f) {
         WriteFile(f / "other", "other file");
         fs::rename(f / "other", f / "DATA");
       }},
      {"the name removed", [](const fs::path& f) { fs::remove(f / "DATA"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataDirectory directory;
    WriteFile(directory.Path() / "DATA", "found");
    const Lookup lookup = LookUpOnce(directory.Fd(), "DATA");
    ASSERT_TRUE(lookup.found.has_value());
    c.afterwards(directory.Path());
    const int fd = OpenFound(*lookup.found, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ContentOf(fd), "found");
    close(fd);
  }
}

}  // namespace
}  // namespace mvz::system
