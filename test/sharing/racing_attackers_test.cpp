// Attackers who act while a run goes on, as fast as they can: a second member
// of a group folder swaps MVZ.SAI or MVZ.DAD with a link of theirs to a file
// of the candidate's (RENAME_EXCHANGE, over and over), or links the register
// at LPT1 and unlinks it again. Each round is a whole test run through pipes
// with the attacker looping all along; enough rounds are run that the
// program as it was before these attacks were mended is hit in nearly every
// batch. Every round must leave the attacked file as it was (bytes, mode,
// owner) and the data files as one of the outcomes a run may have: the
// attacker never scores.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "sharing_scene.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

// Rounds per attack. The program of before was hit in about a quarter of its
// runs by the swaps and in a third by the links: this many rounds leave it
// unhit once in many thousand batches.
constexpr int Rounds = 40;
constexpr int RegisterRounds = 100;

// A process of `who` that repeats `step` until it is stopped.
class AttackLoop {
 public:
  AttackLoop(const Account& who, const std::function<void()>& step) {
    pid_ = fork();
    if (pid_ == 0) {
      BecomeUser(who);
      for (;;) step();
    }
  }
  ~AttackLoop() { Stop(); }
  AttackLoop(const AttackLoop&) = delete;
  AttackLoop& operator=(const AttackLoop&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

enum class Who { Member, Root };

const char* NameOf(Who who) { return who == Who::Member ? "a member as the candidate" : "root as the candidate"; }

// What the attacker aims at: the candidate's private file (0600, in the
// candidate's own folder), or, when root is the candidate, a file that only
// root may read or write (as /etc/shadow is).
struct Target {
  std::filesystem::path path;
  std::string bytes;
  uid_t owner;
};

Target MakeTarget(const Scene& s, Who who) {
  if (who == Who::Member) {
    MakePrivateFile(s);
    return {PrivateFile(s), Secret, s.users.First().uid};
  }
  const auto folder = s.folder.Outside("rootonly");
  std::filesystem::create_directory(folder);
  chmod(folder.c_str(), 0700);
  Target target{folder / "shadow", "root:$6$not-a-real-hash:19000:0:99999:7:::\n", 0};
  std::ofstream(target.path, std::ios::binary) << target.bytes;
  chmod(target.path.c_str(), 0600);
  return target;
}

bool TargetIsAsMade(const Target& target) {
  struct stat now {};
  return lstat(target.path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && (now.st_mode & 07777) == 0600 &&
         now.st_uid == target.owner && ReadPath(target.path) == target.bytes;
}

// What stands at a name after a round: a regular file's bytes, the
// attacker's link (still leading to the target), or something else.
std::string WhatStandsAt(const std::filesystem::path& path, const Target& target) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "(nothing)";
  if (S_ISREG(status.st_mode)) return ReadPath(path);
  std::error_code error;
  if (S_ISLNK(status.st_mode) && std::filesystem::read_symlink(path, error) == target.path) return "(the link)";
  return "(something else)";
}

// One whole run through pipes in a fresh group folder, as `who`, with the
// attacker looping `step` from before it starts until it has ended.
struct Round {
  Finished end;
  std::multiset<std::string> names;  // what stands at the two raced names
  std::string register_;             // MVZ.DAD, where it is not raced
  std::string ranking;               // MVZ.SAI, where it is not raced
  bool targetAsMade = false;
};

using Step = std::function<void(const std::string& at, const std::string& own, const std::string& registerPath)>;

Round RunAttacked(const ThrowawayUsers& users, Who who, const std::string& raced, const Answers& answers,
                  const Step& step) {
  SharedFolder folder(SharedKind::GroupFolder, users.First());
  const Scene scene{users, folder};
  const Target target = MakeTarget(scene, who);
  const std::string at = (folder / raced).string();
  const std::string own = (folder / "mine").string();
  const std::string registerPath = (folder / "MVZ.DAD").string();
  const std::string targetPath = target.path.string();
  EXPECT_TRUE(ActAs(users.Second(), [&] { return symlink(targetPath.c_str(), own.c_str()) == 0; }));
  Round round;
  {
    const AttackLoop attacker(users.Second(), [&] { step(at, own, registerPath); });
    round.end = RunWithPipes(folder.Path(), AsTyped(RoadOf(answers)), {},
                             who == Who::Member ? StartAs(users.First()) : std::function<void()>{});
  }
  round.names = {WhatStandsAt(at, target), WhatStandsAt(own, target)};
  round.register_ = WhatStandsAt(folder / "MVZ.DAD", target);
  round.ranking = WhatStandsAt(folder / "MVZ.SAI", target);
  round.targetAsMade = TargetIsAsMade(target);
  return round;
}

// The outcomes a round may have, by its exit status.
struct Outcomes {
  std::map<int, std::set<std::string>> registers = {};              // MVZ.DAD, unless raced
  std::map<int, std::set<std::string>> rankings = {};               // MVZ.SAI, unless raced
  std::map<int, std::set<std::multiset<std::string>>> names = {};  // the raced name and the attacker's
};

// Runs the rounds and checks each one; gives how the rounds ended.
void RunRounds(const char* what, const ThrowawayUsers& users, Who who, const std::string& raced,
               const Answers& answers, const Step& step, const Outcomes& outcomes, int rounds) {
  std::map<int, int> exits;
  int hits = 0;  // rounds that left anything but an outcome a run may have
  for (int number = 1; number <= rounds; ++number) {
    SCOPED_TRACE("round " + std::to_string(number));
    const Round round = RunAttacked(users, who, raced, answers, step);
    const int exit = round.end.signal != 0 ? -round.end.signal : round.end.exitStatus;
    ++exits[exit];
    const auto allowed = [exit](const auto& byExit, const auto& value) {
      const auto found = byExit.find(exit);
      return found != byExit.end() && found->second.contains(value);
    };
    const bool registerRight = raced == "MVZ.DAD" || allowed(outcomes.registers, round.register_);
    const bool rankingRight = raced == "MVZ.SAI" || allowed(outcomes.rankings, round.ranking);
    const bool namesRight = raced == "LPT1" || allowed(outcomes.names, round.names);
    if (!(round.targetAsMade && registerRight && rankingRight && namesRight)) ++hits;
    EXPECT_TRUE(round.targetAsMade) << "the attacked file was changed";
    EXPECT_TRUE(registerRight) << "exit " << exit << ", register: " << round.register_;
    EXPECT_TRUE(rankingRight) << "exit " << exit << ", ranking: " << round.ranking;
    EXPECT_TRUE(namesRight) << "exit " << exit << ", the raced names hold: " << *round.names.begin() << " / "
                            << *round.names.rbegin();
    EXPECT_NE(round.end.signal, SIGKILL) << "the run did not end: " << round.end.errors;
  }
  std::string endings;
  for (const auto& [exit, count] : exits) endings += " " + std::to_string(exit) + ":" + std::to_string(count);
  std::cout << "[ rounds   ] " << what << ", " << NameOf(who) << ": exits" << endings << ", " << hits
            << " hits of " << rounds << "\n";
  EXPECT_EQ(hits, 0);
}

void Exchange(const std::string& at, const std::string& own, const std::string&) {
  renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, at.c_str(), RENAME_EXCHANGE);
}

const std::string Done = Start + Candidate + Marker;
const std::string Link = "(the link)";

// The same, but only once the end marker is in the register: the moment the
// rebuild begins, which an attacker who reads the register can see coming.
void ExchangeFromTheEndMarkerOn(const std::string& at, const std::string& own, const std::string& registerPath) {
  struct stat now {};
  if (stat(registerPath.c_str(), &now) == 0 && now.st_size >= static_cast<off_t>(Done.size())) {
    Exchange(at, own, registerPath);
  }
}

// The same, but only once the candidate's line is in the register: the
// appends and the rebuild are near. The register is watched through a
// descriptor taken before the first swap, whatever its name stands for.
void ExchangeFromTheCandidateLineOn(const std::string& at, const std::string& own, const std::string& registerPath) {
  static const int watched = open(registerPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat now {};
  if (fstat(watched, &now) == 0 && now.st_size >= static_cast<off_t>((Start + Candidate).size())) {
    Exchange(at, own, registerPath);
  }
}

// MVZ.SAI swapped, again and again, with the attacker's link: the ranking's
// place is decided once, at start-up, and the rebuild renames over the name
// itself, so at worst the attacker's link is replaced by the new ranking.
TEST(RacingAttackers, SwappingTheRankingWithALinkGetsNothing) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const Outcomes outcomes{
      .registers = {{0, {Done}}, {5, {Start, Start + Candidate}}},
      .names = {{0, {{RankingAfter, Link}, {RankingAfter, StartRanking}}}, {5, {{StartRanking, Link}}}},
  };
  for (const Who who : {Who::Member, Who::Root}) {
    SCOPED_TRACE(NameOf(who));
    RunRounds("MVZ.SAI swapped with a link all along", users, who, "MVZ.SAI", Answers{}, Exchange, outcomes,
              Rounds);
    RunRounds("MVZ.SAI swapped with a link from the end marker on", users, who, "MVZ.SAI", Answers{},
              ExchangeFromTheEndMarkerOn, outcomes, Rounds);
  }
}

// MVZ.DAD swapped in the same way: every lookup of the register takes what
// it finds once, and another's link is refused.
TEST(RacingAttackers, SwappingTheRegisterWithALinkGetsNothing) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const Outcomes outcomes{
      .rankings = {{0, {RankingAfter}}, {5, {StartRanking}}},
      .names = {{0, {{Done, Link}}}, {5, {{Start, Link}, {Start + Candidate, Link}, {Done, Link}}}},
  };
  for (const Who who : {Who::Member, Who::Root}) {
    SCOPED_TRACE(NameOf(who));
    RunRounds("MVZ.DAD swapped with a link all along", users, who, "MVZ.DAD", Answers{}, Exchange, outcomes,
              Rounds);
    RunRounds("MVZ.DAD swapped with a link from the candidate's line on", users, who, "MVZ.DAD", Answers{},
              ExchangeFromTheCandidateLineOn, outcomes, RegisterRounds);
  }
}

// The register linked at LPT1 and unlinked again around the print: the
// printer's descriptor is compared with the data files, so whatever name
// led to it, the report never goes into the register.
TEST(RacingAttackers, LinkingTheRegisterAtTheSpoolFileGetsNothing) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  if (!ThrowawayUsers::Possible()) GTEST_SKIP() << ThrowawayUsers::WhyNot();
  const ThrowawayUsers users;
  const Outcomes outcomes{
      .registers = {{0, {Done}}, {160, {Start + Candidate}}},
      .rankings = {{0, {RankingAfter}}, {160, {StartRanking}}},
  };
  const Step linkAndUnlink = [](const std::string& at, const std::string&, const std::string& registerPath) {
    link(registerPath.c_str(), at.c_str());
    unlink(at.c_str());
  };
  RunRounds("the register linked at LPT1", users, Who::Member, "LPT1", Printing(), linkAndUnlink, outcomes,
            Rounds);
}

}  // namespace
}  // namespace mvz::testing
