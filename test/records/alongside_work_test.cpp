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
#include <iterator>
#include <string>
#include <thread>

#include "data_directory.hpp"
#include "engine/options.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/run_error.hpp"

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

// The process's other threads as the kernel sees them: the bytes they have
// read so far (reading the count is itself counted, on this thread), and
// whether every one of them is asleep.
struct OtherThreads {
  std::uint64_t bytesRead = 0;
  bool allAsleep = true;
};

OtherThreads LookAtOtherThreads() {
  const std::string self = std::to_string(gettid());
  OtherThreads seen;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream io(task.path() / "io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") seen.bytesRead += value;
    }
    // The state follows the name in parentheses, which may hold anything.
    std::ifstream statFile(task.path() / "stat");
    const std::string stat(std::istreambuf_iterator<char>(statFile), {});
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'S') seen.allAsleep = false;
  }
  return seen;
}

// The two passes, each over a file of its own, long enough for the other
// threads to be seen at work: a million candidates of 80, and a ranking
// whose first -1 is its 1,000,001st entry.
struct Pass {
  const char* what;
  const char* file;
  std::int64_t answer;  // the count of totals, or of candidates
  std::uint64_t needed;  // the bytes before the answer, which the pass must read
  std::function<std::int64_t(Engine&, const system::NamedFile&, const Alongside&)> run;
};

const Pass Passes[] = {
    {"counting the register", "MVZ.DAD", 1'000'000, 16 * 1'000'000,
     [](Engine& engine, const system::NamedFile& file, const Alongside& alongside) {
       return engine.CountRegister(file, {}, alongside).count;
     }},
    {"reading the ranking", "MVZ.SAI", 1'000'001, 7 * 1'000'000,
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

// While the caller is busy alongside, the other threads read the whole pass
// without it: the work waits for them to have read every range before the
// answer, however long a loaded machine takes. The pass that would wait for
// the work instead is seen as it happens: its threads all asleep, and the
// bytes read not moving.
TEST_F(AlongsideWork, IsDoneOnceByTheCallerWhileTheOthersRead) {
  for (const Pass& pass : Passes) {
    for (const unsigned threads : {1U, 4U}) {
      SCOPED_TRACE(std::string(pass.what) + ", threads " + std::to_string(threads));
      int done = 0;
      bool othersReadThePass = false;
      bool othersWaited = false;
      const std::thread::id caller = std::this_thread::get_id();
      // The ranges are taken in turn: all but the one holding the answer
      // lie wholly before it.
      const auto size = static_cast<off_t>(std::filesystem::file_size(directory.Path() / pass.file));
      const std::uint64_t needed = pass.needed - static_cast<std::uint64_t>(Cut(threads).RangeSizeFor(size));
      const std::uint64_t before = LookAtOtherThreads().bytesRead;
      const std::int64_t answer = Run(pass, threads, [&] {
        ++done;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        if (threads == 1) return;
        std::uint64_t lastRead = 0;
        int stillAsleep = 0;
        // Only against a hang: a loaded machine's pass ends long before.
        const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!othersReadThePass && !othersWaited && std::chrono::steady_clock::now() < hang) {
          const OtherThreads seen = LookAtOtherThreads();
          othersReadThePass = seen.bytesRead - before >= needed;
          // Asleep with nothing read for a few hundred looks in a row: a
          // thread with work to do is running or waiting for a processor.
          stillAsleep = seen.allAsleep && seen.bytesRead == lastRead ? stillAsleep + 1 : 0;
          othersWaited = !othersReadThePass && stillAsleep >= 500;
          lastRead = seen.bytesRead;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
      EXPECT_EQ(answer, pass.answer);
      EXPECT_EQ(done, 1);
      if (threads > 1) {
        EXPECT_FALSE(othersWaited) << "the pass waited for the work alongside";
        EXPECT_TRUE(othersReadThePass) << "the other threads did not read the pass meanwhile";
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
