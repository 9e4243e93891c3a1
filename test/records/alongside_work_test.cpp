// The work the calling thread does alongside a pass (the register line just
// written going to the disk) is done once, by that thread, while the other
// threads read the file; and its failure is what the pass reports, before
// anything the file itself is found to hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "data_directory.hpp"
#include "engine/engine.hpp"
#include "mvz/run_error.hpp"
#include "system/file_handle.hpp"

namespace mvz::records::engine {
namespace {

using testing::DataDirectory;

std::string ManyLines(const std::string& line, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += line;
  return bytes;
}

Options Cut(unsigned threads) {
  Options cut;
  cut.threads = threads;
  cut.rangeSize = 1 << 14;
  cut.windowSize = 1 << 12;
  cut.bufferSize = 1 << 12;
  return cut;
}

// The bytes the process's other threads have read so far, by the kernel's
// count (reading the count is itself counted, on this thread).
std::uint64_t BytesReadByOtherThreads() {
  const std::string self = std::to_string(gettid());
  std::uint64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream io(task.path() / "io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") total += value;
    }
  }
  return total;
}

// The two passes, each over a file of its own, long enough for the other
// threads to be seen at work: a million candidates of 80, and a ranking
// whose first -1 is its 1,000,001st entry.
struct Pass {
  const char* what;
  const char* file;
  std::int64_t answer;  // the count of totals, or of candidates
  std::function<std::int64_t(Engine&, const system::NamedFile&, const Alongside&)> run;
};

const Pass Passes[] = {
    {"counting the register", "MVZ.DAD", 1'000'000,
     [](Engine& engine, const system::NamedFile& file, const Alongside& alongside) {
       return engine.CountRegister(file, {}, alongside).count;
     }},
    {"reading the ranking", "MVZ.SAI", 1'000'001,
     [](Engine& engine, const system::NamedFile& file, const Alongside& alongside) {
       return std::get<std::int64_t>(engine.SummarizeRanking(file, 80, {}, alongside).candidateCount);
     }},
};

class AlongsideWork : public ::testing::Test {
 protected:
  AlongsideWork() {
    directory.Write("MVZ.DAD", ManyLines("80 ANA 1/2/3/4\r\n", 1'000'000) + "-1       \r\n");
    directory.Write("MVZ.SAI", ManyLines(" 7 95\r\n", 1'000'000) + ManyLines(" 8 -1\r\n", 10));
  }

  std::int64_t Run(const Pass& pass, unsigned threads, const Alongside& alongside) {
    const system::FileHandle file(open((directory.Path() / pass.file).c_str(), O_RDONLY | O_CLOEXEC));
    Engine engine(Cut(threads));
    return pass.run(engine, {file.Get(), directory.Fd(), pass.file}, alongside);
  }

  DataDirectory directory;
};

TEST_F(AlongsideWork, IsDoneOnceByTheCallerWhileTheOthersRead) {
  for (const Pass& pass : Passes) {
    for (const unsigned threads : {1U, 4U}) {
      SCOPED_TRACE(std::string(pass.what) + ", threads " + std::to_string(threads));
      int done = 0;
      bool othersReadMeanwhile = false;
      const std::thread::id caller = std::this_thread::get_id();
      const std::int64_t answer = Run(pass, threads, [&] {
        ++done;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        if (threads == 1) return;
        // The other threads read on while this one waits: far more than the
        // ranges they may have begun before it looked.
        const std::uint64_t before = BytesReadByOtherThreads();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!othersReadMeanwhile && std::chrono::steady_clock::now() < giveUp) {
          othersReadMeanwhile = BytesReadByOtherThreads() - before >= 100'000;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
      EXPECT_EQ(answer, pass.answer);
      EXPECT_EQ(done, 1);
      if (threads > 1) {
        EXPECT_TRUE(othersReadMeanwhile) << "the pass waited for the work alongside";
      }
    }
  }
}

// A character 26 makes the register's count a pass of two: the work is
// still done once.
TEST_F(AlongsideWork, IsDoneOnceWhenTheRegisterIsCountedTwice) {
  directory.Write("MVZ.DAD", ManyLines("80 ANA 1/2/3/4\r\n", 20'000) + "-1\r\n\x1A" + "X\r\n");
  int done = 0;
  EXPECT_EQ(Run(Passes[0], 4, [&] { ++done; }), 20'000);
  EXPECT_EQ(done, 1);
}

// A failed flush ends the run with its own error, even where the file
// would end it with another.
TEST_F(AlongsideWork, ItsFailureComesFirst) {
  directory.Write("MVZ.DAD", "X ANA 1/2/3/4\r\n" + ManyLines("80 ANA 1/2/3/4\r\n", 40'000));
  directory.Write("MVZ.SAI", " 1 X\r\n" + ManyLines(" 7 95\r\n", 40'000));
  for (const Pass& pass : Passes) {
    for (const unsigned threads : {1U, 4U}) {
      SCOPED_TRACE(std::string(pass.what) + ", threads " + std::to_string(threads));
      try {
        Run(pass, threads, [] { throw RunError(ErrorCode::DiskWrite); });
        ADD_FAILURE() << "no error";
      } catch (const RunError& error) {
        EXPECT_EQ(error.Code(), ErrorCode::DiskWrite);
      }
      try {
        Run(pass, threads, {});
        ADD_FAILURE() << "the damaged file was not seen";
      } catch (const RunError& error) {
        EXPECT_EQ(error.Code(), ErrorCode::InvalidNumericFormat);
      }
    }
  }
}

}  // namespace
}  // namespace mvz::records::engine
