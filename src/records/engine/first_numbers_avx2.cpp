// The bulk reader compiled for AVX2 and BMI2, called only where the
// processor has them (first_numbers.cpp asks): the line feeds of 64 bytes
// found in two compares, and the masks' bits found and shifted by the BMI
// instructions. Every header is included before the target is set, but the
// bulk reader's own, whose class template is then made here for it alone.
#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/first_numbers.hpp"
#include "mvz/system/number_syntax.hpp"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif

#include "engine/bulk_lines.hpp"

namespace mvz::records::engine {
namespace {

struct Avx2Mask {
  std::uint64_t operator()(const char* p) const {
    const __m256i lineFeeds = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto lowFeeds = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeeds)));
    const auto highFeeds = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeeds)));
    return static_cast<std::uint64_t>(highFeeds) << 32 | lowFeeds;
  }
};

}  // namespace

const char* CountBulkLinesAvx2(const char* from, const char* startsEnd, const char* dataEnd, std::uint64_t* counts,
                               BulkLines& taken) {
  return BulkReading<Avx2Mask>::Count(from, startsEnd, dataEnd, counts, taken);
}

}  // namespace mvz::records::engine

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
