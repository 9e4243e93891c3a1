// What the shared-folder tests have in common: the files a completed run
// leaves, the road typed, and the candidate's private file that planted names
// aim at, which must come out of every run as it went in.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "answer_scripts.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {

inline const std::string Start = "-1       \r\n";
inline const std::string StartRanking = " 1 -1\r\n";
inline const std::string Candidate = "114 ANA SOUZA 48/39/7/20\r\n";
inline const std::string Marker = "-1       \r\n";
inline const std::string RankingAfter = " 1 114\r\n 2 -1\r\n";

// Road indices of the waits.
inline constexpr std::size_t NameWait = 59;
inline constexpr std::size_t PrintWait = 60;
inline constexpr std::size_t EndMarkerWait = 62;  // the blank screen whose line comes before the end marker

inline std::string AsTyped(const Lines& road) {
  std::string typed;
  for (const auto& line : road) typed += line + "\r\n";
  return typed;
}

inline Answers Printing() {
  Answers answers;
  answers.print = "S";
  return answers;
}

// Everything a case may look at and act on.
struct Scene {
  const ThrowawayUsers& users;
  const SharedFolder& folder;
};

inline const std::string Secret = "the candidate's own notes\n";

// The candidate's private file, in a folder of the candidate's own beside the
// shared one (mode 0700, as a home folder), where the program could replace
// it if it were led there.
inline std::filesystem::path PrivateFile(const Scene& s) { return s.folder.Outside("own") / "private.txt"; }

inline void MakePrivateFile(const Scene& s) {
  const auto own = s.folder.Outside("own");
  std::filesystem::create_directory(own);
  ASSERT_EQ(chown(own.c_str(), s.users.First().uid, s.users.First().gid), 0);
  ASSERT_EQ(chmod(own.c_str(), 0700), 0);
  const auto path = PrivateFile(s);
  std::ofstream(path, std::ios::binary) << Secret;
  ASSERT_EQ(chown(path.c_str(), s.users.First().uid, s.users.First().gid), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

inline std::string ReadPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The private file as it was made: bytes, mode and owner, under its name.
inline bool PrivateFileIsAsMade(const Scene& s) {
  struct stat now {};
  return lstat(PrivateFile(s).c_str(), &now) == 0 && S_ISREG(now.st_mode) && (now.st_mode & 07777) == 0600 &&
         now.st_uid == s.users.First().uid && ReadPath(PrivateFile(s)) == Secret;
}

inline void PrivateFileUntouched(const Scene& s) {
  EXPECT_TRUE(PrivateFileIsAsMade(s)) << "planted target: " << ReadPath(PrivateFile(s));
}

}  // namespace mvz::testing
