// The ranking from start-up to the rank position and the count of candidates.
#include "mvz/records/ranking.hpp"

#include <fcntl.h>

#include <algorithm>

#include "mvz/records/register.hpp"
#include "mvz/system/file_lookup.hpp"
#include "mvz/system/system_calls.hpp"
#include "records/data_files.hpp"
#include "records/ranking_state.hpp"

namespace mvz::records {
namespace {

// The same file with the same contents, as far as the system tells: the
// same file, size and time of its last change.
bool Unchanged(const struct stat& now, const struct stat& then) {
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// A count that failed is kept as its error, and a copy of it is thrown at each call, so a
// remembered failure is reported again without another pass over the file.
std::int64_t CountOf(const Ranking::State::KnownCount& known) {
  if (const auto* failure = std::get_if<RunError>(&known.count)) throw RunError(*failure);
  return std::get<std::int64_t>(known.count);
}

}  // namespace

Ranking::Ranking(int dataDirectory) : state_(std::make_unique<State>()) {
  FoundRanking found = FindRanking(dataDirectory);
  state_->dataDirectory = dataDirectory;
  state_->startUpFile = std::move(found.file);
  state_->place = std::move(found.place);
}

// Defaulted here, where State is a complete type: the unique_ptr needs that to delete it.
Ranking::Ranking(Ranking&&) noexcept = default;
Ranking& Ranking::operator=(Ranking&&) noexcept = default;
Ranking::~Ranking() = default;

int Ranking::DataDirectory() const { return state_->dataDirectory; }

void Ranking::SetLockPatience(int patienceMs) { state_->lockPatienceMs = patienceMs; }

int Ranking::LockPatience() const { return state_->lockPatienceMs; }

std::int64_t ComputeRankPosition(Ranking& ranking, std::int16_t total, const StopCheck& stop,
                                 const std::function<void()>& alongside) {
  Ranking::State& state = StateOf(ranking);
  const system::NamedFile file = state.StartUpFile();
  // Taken before the pass: if the file is changed during it, the remembered status no longer
  // matches and LoadRanking reads again.
  const struct stat status = system::StatusOf(file);
  engine::RankingSummary summary = state.Engine().SummarizeRanking(file, total, stop, alongside);
  // A failed count is stored, not thrown, so the rank position is still returned; the failure
  // comes out when LoadRanking asks for the count.
  state.known = Ranking::State::KnownCount{status, std::move(summary.candidateCount)};
  return *summary.rankPosition;
}

std::int64_t LoadRanking(Ranking& ranking, const StopCheck& stop) {
  Ranking::State& state = StateOf(ranking);
  const int folder = state.place.folder.Get();
  // On a share, another machine's rebuild may rename its new ranking over
  // the one found here while it is read: the file read is then gone from
  // the server (ESTALE), and the one now under the name is read instead.
  constexpr int Attempts = 4;
  for (int attempt = 1;; ++attempt) {
    const system::FoundFile found = FindDataFile(folder, state.place.name);
    // Usually the count ComputeRankPosition left behind. A remembered failure thrown here is
    // outside the try, so it is not tried again.
    if (state.known && Unchanged(found.status, state.known->readFrom)) return CountOf(*state.known);
    try {
      const system::FileHandle opened = OpenFoundDataFile(found, O_RDONLY, folder, state.place.name);
      const system::NamedFile file{opened.Get(), folder, state.place.name};
      // The status of the file actually opened, which may already be another than the one found by
      // name.
      const struct stat status = system::StatusOf(file);
      engine::RankingSummary summary = state.Engine().SummarizeRanking(file, std::nullopt, stop);
      state.known = Ranking::State::KnownCount{status, std::move(summary.candidateCount)};
      // A failed count throws inside the try, so it too is read again if the ranking was replaced
      // meanwhile.
      return CountOf(*state.known);
    } catch (const RunError&) {
      // Failures 1 to 3 may lead to another try; the fourth goes to the caller even if the file
      // was replaced again.
      if (attempt == Attempts) throw;
      const system::Lookup now = system::LookUpOnce(folder, state.place.name);
      // A name that is gone does not count as replaced: the error of the read stands.
      const bool replaced = now.found && system::IdentityOf(now.found->status) != system::IdentityOf(found.status);
      if (!replaced) throw;
    }
  }
}

void PrepareToRecord(Ranking& ranking) {
  Ranking::State& state = StateOf(ranking);
  const system::FoundFile register_ = FindDataFile(state.dataDirectory, RegisterFileName);
  // The register's size is looked up now, the ranking's is the one found at start-up. The longer
  // decides, since one pass worth sharing is enough to get the engine ready.
  const off_t longest = std::max(register_.status.st_size, state.place.found.st_size);
  if (engine::Engine::SharesPassesOver(longest)) state.Engine().GetReady();
}

// Files that cannot be looked up are left out, without an error. An identity may appear twice: an
// unreplaced ranking is found both through the start-up handle and by name, while a replaced one
// gives the old file and the new.
std::vector<system::FileIdentity> DataFileIdentities(const Ranking& ranking) {
  const Ranking::State& state = StateOf(ranking);
  std::vector<system::FileIdentity> known;
  struct stat status {};
  if (state.startUpFile.IsOpen() && system::StatusOfOpen(state.startUpFile.Get(), status)) {
    known.push_back(system::IdentityOf(status));
  }
  const auto lookUp = [&known](int folder, std::string_view name) {
    if (const auto now = system::LookUpOnce(folder, name); now.found) {
      known.push_back(system::IdentityOf(now.found->status));
    }
  };
  lookUp(state.dataDirectory, RegisterFileName);
  lookUp(state.place.folder.Get(), state.place.name);
  return known;
}

}  // namespace mvz::records
