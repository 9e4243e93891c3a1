/*
 * Maps each reader to the function that counts for it, and picks readers by asking the processor
 * at run time. The plain counter is the shared loop instantiated here with the portable mask; the
 * AVX2 one is only declared here, so this file needs no special target.
 */
#include "engine/first_numbers.hpp"

#include "engine/bulk_lines.hpp"
#include "engine/line_feeds.hpp"
#include "mvz/system/processor_features.hpp"

namespace mvz::records::engine {

#if defined(__x86_64__)
// first_numbers_avx2.cpp
const char* CountBulkLinesAvx2(const char* from, const char* startsEnd, const char* dataEnd, std::uint64_t* counts,
                               BulkLines& taken);
#endif

namespace {

struct PlainMask {
  std::uint64_t operator()(const char* p) const { return LineFeedMask(p); }
};

const char* CountBulkLinesPlain(const char* from, const char* startsEnd, const char* dataEnd,
                                std::uint64_t* counts, BulkLines& taken) {
  return BulkReading<PlainMask>::Count(from, startsEnd, dataEnd, counts, taken);
}

}  // namespace

std::vector<FirstNumberReader> FirstNumberReadersHere() {
  std::vector<FirstNumberReader> readers{FirstNumberReader::ByWords, FirstNumberReader::Plain};
  if (system::ProcessorHasAvx2()) readers.push_back(FirstNumberReader::Avx2);
  return readers;
}

FirstNumberReader FastestFirstNumberReader() {
  return system::ProcessorHasAvx2() ? FirstNumberReader::Avx2 : FirstNumberReader::Plain;
}

BulkCounter BulkCounterOf(FirstNumberReader reader) {
  switch (reader) {
    case FirstNumberReader::ByWords:
      return nullptr;
    case FirstNumberReader::Plain:
      return CountBulkLinesPlain;
    case FirstNumberReader::Avx2:
#if defined(__x86_64__)
      // Asked again here, because a caller may name Avx2 without taking it from the list; running
      // it on a processor lacking those instructions would end in an illegal instruction.
      if (system::ProcessorHasAvx2()) return CountBulkLinesAvx2;
#endif
      return nullptr;
  }
  return nullptr;
}

}  // namespace mvz::records::engine
