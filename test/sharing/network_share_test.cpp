// One folder shared by two machines, as a lab shares it: an ssh server on the
// loopback address exports a folder, and it is mounted twice with sshfs, as
// two machines would mount it. Candidates taking the test through both
// mounts, at once and one after another, must leave every register line
// whole and every result in it exactly once, and the ranking the register
// implies; or, where the program refuses the share, every run must refuse
// before the first section and leave the files as they were.
//
// It makes an account, starts a server and mounts file systems: it runs only
// as root and with MVZ_TEST_SYSTEM_CHANGES=1, and where FUSE, sshd and sshfs
// are at hand (tools/packages/tests). Everything it makes is removed at the
// end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../reliability/candidate_model.hpp"
#include "../reliability/register_reading.hpp"
#include "../reliability/spawned_run.hpp"
#include "test_folders.hpp"
#include "throwaway_users.hpp"

namespace mvz::testing {
namespace {

namespace fs = std::filesystem;
using reliability::Candidate;
using reliability::RunEnd;
using reliability::SpawnedRun;

constexpr int CandidatesAtOnce = 40;
constexpr int RunsInTurn = 8;
constexpr auto RunTimeLimit = std::chrono::seconds(240);
constexpr int RefusalStatus = 5;

const char* const Sshd = "/usr/sbin/sshd";

std::string FindTool(const char* name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
    const std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Why this test cannot run here, or empty.
std::string WhyItCannotRun() {
  if (!ThrowawayUsers::Possible()) return ThrowawayUsers::WhyNot();
  const char* allowed = std::getenv("MVZ_TEST_SYSTEM_CHANGES");
  if (allowed == nullptr || std::string(allowed) != "1") {
    return "starts an ssh server and mounts a folder twice with sshfs; set MVZ_TEST_SYSTEM_CHANGES=1 to allow it";
  }
  const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return "FUSE is missing here (/dev/fuse cannot be opened; modprobe fuse, or give the container the device)";
  close(fuse);
  if (access(Sshd, X_OK) != 0) return "needs sshd (openssh-server) for the share";
  if (FindTool("sshfs").empty()) return "needs sshfs for the share";
  if (FindTool("ssh-keygen").empty()) return "needs ssh-keygen (openssh-client)";
  if (FindTool("fusermount3").empty() && FindTool("fusermount").empty()) return "needs fusermount (fuse3)";
  return {};
}

// Runs `argv` to its end with its output going to `log`; its exit status.
int RunTool(const std::vector<std::string>& argv, const fs::path& log) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (none >= 0) dup2(none, STDIN_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

// A free port on the loopback address, as the kernel picks one.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

bool Accepts(int port) {
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool accepted = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(client);
  return accepted;
}

// The ssh server of the share: its own port, host key and configuration,
// and an account whose key the server takes, all in a folder of its own.
// The server is stopped when the object goes.
class ShareServer {
 public:
  // `links`: whether the server's SFTP makes hard links for its clients
  // (OpenSSH's hardlink@openssh.com), or refuses to, as some servers do.
  ShareServer(const fs::path& place, const Account& account, bool links) : place_(place), port_(FreePort()) {
    const std::string keygen = FindTool("ssh-keygen");
    for (const char* key : {"host_key", "client_key"}) {
      if (RunTool({keygen, "-q", "-t", "ed25519", "-N", "", "-f", (place_ / key).string()}, place_ / "keygen.log") !=
          0) {
        throw std::runtime_error("ssh-keygen failed: " + ReadFile(place_ / "keygen.log"));
      }
    }
    fs::copy_file(place_ / "client_key.pub", place_ / "authorized_keys");
    chmod((place_ / "authorized_keys").c_str(), 0644);
    // PAM lets the throwaway account (no password at all) in by its key.
    WriteFile(place_ / "sshd_config",
              "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " + (place_ / "host_key").string() +
                  "\nPidFile none\nAuthorizedKeysFile " + (place_ / "authorized_keys").string() +
                  "\nAllowUsers " + account.name +
                  "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM yes\n"
                  "PermitRootLogin no\nStrictModes no\nSubsystem sftp internal-sftp" +
                  std::string(links ? "" : " -P hardlink") + "\n",
              0600);
    // sshd's privilege separation needs its folder at every connection. It is
    // made where the package's service has not made it, and left: removing
    // it would cut off the servers of tests running beside this one.
    if (access("/run/sshd", F_OK) != 0) mkdir("/run/sshd", 0755);
    pid_ = fork();
    if (pid_ == 0) {
      // A test process that is killed takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
      dup2(none, STDIN_FILENO);
      dup2(none, STDOUT_FILENO);
      dup2(none, STDERR_FILENO);
      const std::string config = (place_ / "sshd_config").string();
      const std::string log = (place_ / "sshd.log").string();
      execl(Sshd, Sshd, "-D", "-f", config.c_str(), "-E", log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 200 && !Accepts(port_); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!Accepts(port_)) throw std::runtime_error("sshd did not start: " + ReadFile(place_ / "sshd.log"));
  }
  ~ShareServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] fs::path ClientKey() const { return place_ / "client_key"; }

 private:
  fs::path place_;
  int port_;
  pid_t pid_ = -1;
};

// The exported folder mounted at `point` with sshfs, as a machine of the lab
// mounts it, with the options the manual page gives; unmounted when the
// object goes.
class SshfsMount {
 public:
  SshfsMount(const ShareServer& server, const Account& account, const fs::path& exported, const fs::path& point,
             const fs::path& log)
      : point_(point) {
    fs::create_directory(point_);
    const std::string options = "port=" + std::to_string(server.Port()) + ",IdentityFile=" +
                                server.ClientKey().string() +
                                ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,"
                                "dir_cache=no";
    // In the foreground, as a child that a killed test process takes with
    // it (sshfs unmounts on SIGTERM).
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      const std::string sshfs = FindTool("sshfs");
      const std::string remote = account.name + "@127.0.0.1:" + exported.string();
      execl(sshfs.c_str(), sshfs.c_str(), "-f", remote.c_str(), point_.c_str(), "-o", options.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 400 && !Mounted(); ++tries) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    mounted_ = Mounted();
    if (!mounted_) throw std::runtime_error("sshfs failed: " + ReadFile(log));
  }
  ~SshfsMount() {
    if (!mounted_) return;
    std::string fusermount = FindTool("fusermount3");
    if (fusermount.empty()) fusermount = FindTool("fusermount");
    if (RunTool({fusermount, "-u", point_.string()}, "/dev/null") != 0) {
      RunTool({FindTool("umount"), "-l", point_.string()}, "/dev/null");
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    rmdir(point_.c_str());
  }
  SshfsMount(const SshfsMount&) = delete;
  SshfsMount& operator=(const SshfsMount&) = delete;

  [[nodiscard]] const fs::path& Point() const { return point_; }

 private:
  [[nodiscard]] bool Mounted() const {
    struct statfs status {};
    return statfs(point_.c_str(), &status) == 0 && status.f_type == 0x65735546;  // FUSE_SUPER_MAGIC
  }

  fs::path point_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// What one run left: how it ended and what it wrote.
struct Outcome {
  std::string name;
  RunEnd end;
  std::string output;
  std::string tail;  // its last bytes, for a message
};

bool BeganTheTest(const Outcome& outcome) { return outcome.output.find("TESTE DE LOGICA") != std::string::npos; }

std::string NameOf(const char* phase, int number) { return std::string(phase) + " " + std::to_string(number); }

// Everything the share test works with: the account, the exported folder
// (owned by the account, as the server's user), the server and two mounts.
class NetworkShare : public ::testing::Test {
 protected:
  void SetUp() override { Share(true); }

  void Share(bool links) {
    if (const std::string why = WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
    users_ = std::make_unique<ThrowawayUsers>();
    place_ = MakeTestFolder("share");
    chmod(place_.c_str(), 0755);
    exported_ = place_ / "exported";
    fs::create_directory(exported_);
    WriteFile(exported_ / "MVZ.DAD", reliability::EndMarkerLine.data(), 0664);
    WriteFile(exported_ / "MVZ.SAI", " 1 -1\r\n", 0664);
    for (const char* name : {"", "/MVZ.DAD", "/MVZ.SAI"}) {
      const std::string path = exported_.string() + name;
      ASSERT_EQ(chown(path.c_str(), users_->First().uid, users_->First().gid), 0);
    }
    chmod(exported_.c_str(), 0775);
    logs_ = place_ / "logs";
    fs::create_directory(logs_);
    server_ = std::make_unique<ShareServer>(place_, users_->First(), links);
    first_ = std::make_unique<SshfsMount>(*server_, users_->First(), exported_, place_ / "first", logs_ / "sshfs");
    second_ = std::make_unique<SshfsMount>(*server_, users_->First(), exported_, place_ / "second", logs_ / "sshfs");
  }
  void TearDown() override { Unshare(); }

  void Unshare() {
    second_.reset();
    first_.reset();
    server_.reset();
    if (!place_.empty()) RemoveTestFolder(place_);
    place_.clear();
    users_.reset();
  }

  [[nodiscard]] const fs::path& MountOf(int number) const {
    return number % 2 == 0 ? first_->Point() : second_->Point();
  }

  std::unique_ptr<SpawnedRun> Start(const Candidate& candidate, int number) {
    const std::string printer = (logs_ / ("printer-" + std::to_string(number))).string();
    return std::make_unique<SpawnedRun>(MountOf(number), candidate.Script(),
                                        logs_ / ("run-" + std::to_string(number)),
                                        std::vector<std::string>{"MVZ_PRINTER=" + printer, "LC_ALL=C", "LANGUAGE="});
  }
  // Waits until the run's output holds `text`, for a minute at most.
  bool OutputShows(int number, const std::string& text) {
    for (int tries = 0; tries < 600; ++tries) {
      if (ReadFile(logs_ / ("run-" + std::to_string(number))).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  Outcome Finish(SpawnedRun& run, const Candidate& candidate, int number) {
    Outcome outcome{candidate.name, run.Wait(RunTimeLimit), {}, {}};
    outcome.output = ReadFile(logs_ / ("run-" + std::to_string(number)));
    outcome.tail = reliability::TailOf(logs_ / ("run-" + std::to_string(number)));
    return outcome;
  }

  std::unique_ptr<ThrowawayUsers> users_;
  fs::path place_;
  fs::path exported_;
  fs::path logs_;
  std::unique_ptr<ShareServer> server_;
  std::unique_ptr<SshfsMount> first_;
  std::unique_ptr<SshfsMount> second_;
};

// The names in `folder` other than the data files, one a line; with
// `onlyTheLocks`, only the lock's own (sshfs keeps an old ranking that is
// still open as a .fuse_hidden file for a while).
std::string NamesBesideTheDataFiles(const fs::path& folder, bool onlyTheLocks = false) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "MVZ.DAD" || name == "MVZ.SAI") continue;
    if (onlyTheLocks && name.find("MVZ.DAD.lock") == std::string::npos) continue;
    names += name + "\n";
  }
  return names;
}

// A refused run ends with status 5 and says why in one line of its own,
// "mvz: ..." naming the share, before the first section's title.
void ExpectRefusedBeforeTheFirstSection(const Outcome& outcome) {
  ASSERT_TRUE(outcome.end.ended) << outcome.name << " still running";
  EXPECT_EQ(outcome.end.exitStatus, RefusalStatus) << outcome.name << ":\n" << outcome.tail;
  EXPECT_FALSE(BeganTheTest(outcome)) << outcome.name << " began a section";
  std::size_t lines = 0;
  for (std::size_t at = outcome.output.find("mvz: "); at != std::string::npos;
       at = outcome.output.find("mvz: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1U) << outcome.output;
}

// A share whose server makes no links for its clients: no lock between
// machines can be made there, and every candidate is told so at once.
class ShareWithoutLinks : public NetworkShare {
 protected:
  void SetUp() override { Share(false); }
};

TEST_F(ShareWithoutLinks, EveryRunIsRefusedBeforeTheFirstSectionAndTheFilesAreUntouched) {
  const std::string registerBefore = ReadFile(exported_ / "MVZ.DAD");
  const std::string rankingBefore = ReadFile(exported_ / "MVZ.SAI");
  std::vector<std::unique_ptr<SpawnedRun>> runs;
  std::vector<Candidate> candidates;
  for (int number = 0; number < 4; ++number) {
    candidates.push_back(reliability::VariedCandidate(NameOf("SEM LINKS", number), static_cast<std::uint64_t>(number)));
    runs.push_back(Start(candidates.back(), number));
  }
  for (int number = 0; number < 4; ++number) {
    const Outcome outcome =
        Finish(*runs[static_cast<std::size_t>(number)], candidates[static_cast<std::size_t>(number)], number);
    ExpectRefusedBeforeTheFirstSection(outcome);
    EXPECT_NE(outcome.tail.find("FUSE"), std::string::npos) << "the file system goes unnamed: " << outcome.tail;
  }
  EXPECT_EQ(ReadFile(exported_ / "MVZ.DAD"), registerBefore);
  EXPECT_EQ(ReadFile(exported_ / "MVZ.SAI"), rankingBefore);
  EXPECT_EQ(NamesBesideTheDataFiles(exported_), "") << "left in the folder";
}

TEST_F(NetworkShare, CandidatesOnTwoMachinesLoseNothingOrAreToldThatTheShareCannotKeepThem) {
  const std::string registerBefore = ReadFile(exported_ / "MVZ.DAD");
  const std::string rankingBefore = ReadFile(exported_ / "MVZ.SAI");
  std::vector<Candidate> candidates;
  std::vector<Outcome> outcomes;

  // 40 at once, half through each mount.
  {
    std::vector<std::unique_ptr<SpawnedRun>> runs;
    for (int number = 0; number < CandidatesAtOnce; ++number) {
      candidates.push_back(reliability::VariedCandidate(NameOf("JUNTOS", number),
                                                        static_cast<std::uint64_t>(number) * 7919U));
      runs.push_back(Start(candidates.back(), number));
    }
    for (int number = 0; number < CandidatesAtOnce; ++number) {
      outcomes.push_back(Finish(*runs[static_cast<std::size_t>(number)], candidates[static_cast<std::size_t>(number)],
                                number));
    }
  }
  // Then one after another, each through the other mount than the last.
  for (int turn = 0; turn < RunsInTurn; ++turn) {
    const int number = CandidatesAtOnce + turn;
    candidates.push_back(reliability::VariedCandidate(NameOf("A VEZ", turn), static_cast<std::uint64_t>(turn) * 104729U));
    const auto run = Start(candidates.back(), number);
    outcomes.push_back(Finish(*run, candidates.back(), number));
  }

  const std::string registerAfter = ReadFile(exported_ / "MVZ.DAD");
  const std::string rankingAfter = ReadFile(exported_ / "MVZ.SAI");
  // A share the program refuses is refused to the first candidate already.
  if (outcomes.front().end.ended && !BeganTheTest(outcomes.front())) {
    std::printf("The share was refused: %s\n", outcomes.front().tail.c_str());
    for (const Outcome& outcome : outcomes) ExpectRefusedBeforeTheFirstSection(outcome);
    EXPECT_EQ(registerAfter, registerBefore);
    EXPECT_EQ(rankingAfter, rankingBefore);
    return;
  }

  std::vector<std::string> expectedLines;
  std::vector<int> totals;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    ASSERT_TRUE(outcomes[i].end.ended) << outcomes[i].name << " still running:\n" << outcomes[i].tail;
    EXPECT_EQ(outcomes[i].end.exitStatus, 0) << outcomes[i].name << ":\n" << outcomes[i].tail;
    expectedLines.push_back(candidates[i].RegisterLine());
    totals.push_back(candidates[i].Total());
  }
  const reliability::RegisterReading reading = reliability::ReadRegister(registerAfter, expectedLines);
  EXPECT_TRUE(reading.faults.empty()) << reading.faults.size() << " damaged lines, the first: "
                                      << (reading.faults.empty() ? "" : reading.faults.front()) << "\n"
                                      << reliability::Visible(registerAfter);
  std::size_t missing = 0;
  std::size_t doubled = 0;
  for (const auto& line : expectedLines) {
    const auto seen = reading.timesSeen.find(line);
    const std::size_t times = seen == reading.timesSeen.end() ? 0 : seen->second;
    missing += times == 0 ? 1 : 0;
    doubled += times > 1 ? 1 : 0;
  }
  EXPECT_EQ(missing, 0U) << "results missing from the register";
  EXPECT_EQ(doubled, 0U) << "results recorded more than once";
  // The starting end marker and one for each run.
  EXPECT_EQ(reading.markers, outcomes.size() + 1);
  EXPECT_EQ(reading.lines, outcomes.size() * 2 + 1);
  // The last run rebuilt the ranking from the whole register: every total,
  // then a -1 for every end marker but its own.
  EXPECT_EQ(rankingAfter, reliability::RankingOf(totals, reading.markers - 1)) << reliability::Visible(rankingAfter);
  // Every lock was let go, and every file a run made for one removed.
  EXPECT_EQ(NamesBesideTheDataFiles(exported_, true), "") << "left in the folder";
}

}  // namespace
}  // namespace mvz::testing

namespace mvz::testing {
namespace {

constexpr const char* LockNotice = "Waiting for another candidate to finish... (Ctrl-C ends the wait)";
const std::string OthersLock = "a run on another machine\n";

// Another machine's run holds the lock (its file is there, fresh): a run
// waits for it with the notice up, writes nothing meanwhile, and goes on
// once it is let go; a signal ends such a wait, and takes nothing of the
// other's lock and leaves nothing of its own.
TEST_F(NetworkShare, ARunWaitsWithANoticeForAnotherMachinesLockAndASignalEndsTheWait) {
  const std::string registerBefore = ReadFile(exported_ / "MVZ.DAD");
  WriteFile(exported_ / "MVZ.DAD.lock", OthersLock, 0644);

  const Candidate waiting = reliability::VariedCandidate("ESPERA", 11);
  const auto run = Start(waiting, 0);
  ASSERT_TRUE(OutputShows(0, LockNotice)) << reliability::TailOf(logs_ / "run-0");
  EXPECT_EQ(ReadFile(exported_ / "MVZ.DAD"), registerBefore) << "written while another held the lock";
  ASSERT_EQ(unlink((exported_ / "MVZ.DAD.lock").c_str()), 0);
  const Outcome done = Finish(*run, waiting, 0);
  ASSERT_TRUE(done.end.ended);
  EXPECT_EQ(done.end.exitStatus, 0) << done.tail;
  EXPECT_NE(ReadFile(exported_ / "MVZ.DAD").find(waiting.RegisterLine()), std::string::npos);

  const std::string registerThen = ReadFile(exported_ / "MVZ.DAD");
  WriteFile(exported_ / "MVZ.DAD.lock", OthersLock, 0644);
  const Candidate stopped = reliability::VariedCandidate("PARADO", 12);
  const auto second = Start(stopped, 1);
  ASSERT_TRUE(OutputShows(1, LockNotice)) << reliability::TailOf(logs_ / "run-1");
  second->Signal(SIGTERM);
  const RunEnd end = second->Wait(std::chrono::seconds(10));
  EXPECT_TRUE(end.ended) << "the signal did not end the wait";
  EXPECT_NE(end.exitStatus, 0);
  EXPECT_EQ(ReadFile(exported_ / "MVZ.DAD"), registerThen);
  EXPECT_EQ(ReadFile(exported_ / "MVZ.DAD.lock"), OthersLock);
  EXPECT_EQ(NamesBesideTheDataFiles(exported_, true), "MVZ.DAD.lock\n");
}

}  // namespace
}  // namespace mvz::testing
