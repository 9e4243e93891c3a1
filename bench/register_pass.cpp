// Times the register's pass alone (the counts of every first number), on
// the MVZ.DAD of the current directory, with each of the register's readers
// this processor has, taking turns, on a given number of threads: the median
// of the rounds in milliseconds and in gigabytes a second for each thread.
// The file should be in the page cache (read it once first).
//   mvz_register_pass [THREADS [ROUNDS]]
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/first_numbers.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/run_error.hpp"

namespace {

const char* NameOf(mvz::records::engine::FirstNumberReader reader) {
  switch (reader) {
    case mvz::records::engine::FirstNumberReader::ByWords:
      return "word by word";
    case mvz::records::engine::FirstNumberReader::Plain:
      return "bulk, plain";
    case mvz::records::engine::FirstNumberReader::Avx2:
      return "bulk, AVX2";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mvz::records::engine;
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1U;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  const mvz::system::FileHandle file(open("MVZ.DAD", O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    std::perror("MVZ.DAD");
    return 1;
  }
  struct stat status {};
  fstat(file.Get(), &status);
  const mvz::system::NamedFile named{file.Get(), AT_FDCWD, "MVZ.DAD"};
  WorkerPool pool;
  Windows windows;
  const std::vector<FirstNumberReader> readers = FirstNumberReadersHere();
  std::map<FirstNumberReader, std::vector<double>> times;
  std::int64_t count = -1;
  try {
    for (int round = 0; round < rounds; ++round) {
      for (const FirstNumberReader reader : readers) {
        Options options = Options::ForThisMachine();
        options.threads = threads;
        options.firstNumbers = reader;
        const auto start = std::chrono::steady_clock::now();
        const RegisterCounts counts = CountRegister(pool, windows, named, options, {}, {});
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (count >= 0 && counts.count != count) {
          std::fprintf(stderr, "%s counted %lld, not %lld\n", NameOf(reader), static_cast<long long>(counts.count),
                       static_cast<long long>(count));
          return 1;
        }
        count = counts.count;
        if (round > 0) times[reader].push_back(took.count());  // the first round starts the threads
      }
    }
  } catch (const mvz::RunError& error) {
    std::fprintf(stderr, "%s %s\n", error.Message().c_str(), error.Diagnostic().c_str());
    return error.ExitStatus();
  }
  std::printf("%lld totals, %.1f MB, %u threads, %d rounds\n", static_cast<long long>(count),
              static_cast<double>(status.st_size) / 1e6, threads, rounds - 1);
  for (const FirstNumberReader reader : readers) {
    std::vector<double>& took = times[reader];
    if (took.empty()) continue;
    std::sort(took.begin(), took.end());
    const double median = took[took.size() / 2];
    std::printf("  %-13s %8.3f ms (%.3f to %.3f), %.2f GB/s a thread\n", NameOf(reader), median, took.front(),
                took.back(), static_cast<double>(status.st_size) / (median * 1e6) / threads);
  }
  return 0;
}
