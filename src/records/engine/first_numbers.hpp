// The register's pass in bulk: the first number of each of many usual lines
// (an optional "-", one to seven digits, a separator) taken from the line-feed
// mask and the bytes in place, with no word splitting. Every other line (blanks
// first, a "+" or "$", a longer or malformed word, a value beyond -128 to 127,
// a line the window cuts) is left to the general reader, line by line, which
// gives the same answer for the usual ones too. The bulk reader has a form of
// its own for processors with AVX2, chosen once at run time; the plain form is
// every other machine's.
#pragma once

#include "inside.hpp"

#include <cstdint>
#include <vector>

namespace mvz::records::engine {

// How the register's first numbers are read.
enum class FirstNumberReader {
  ByWords,  // the general reader alone, a line at a time
  Plain,    // the bulk reader, in the instruction set every machine has
  Avx2,     // the bulk reader, with AVX2 and BMI2 (x86-64)
};

// What a bulk reading took: its lines (each with its line feed), and the
// first number of the last of them.
struct BulkLines {
  std::uint64_t lines = 0;
  std::int16_t last = 0;
};

// Reads the usual lines from `from`, a line start, on: lines that begin
// before `startsEnd` and end, line feed and all, before `dataEnd` (nothing
// at or after it is read). Each one's first number is counted in
// `counts`[number + 128]. Returns the start of the first line not taken.
using BulkCounter = const char* (*)(const char* from, const char* startsEnd, const char* dataEnd,
                                    std::uint64_t* counts, BulkLines& taken);

// The readers this processor can run, ByWords first.
std::vector<FirstNumberReader> FirstNumberReadersHere();
// The fastest of them.
FirstNumberReader FastestFirstNumberReader();
// The bulk counter of `reader`: null for ByWords, and for a reader this
// processor cannot run.
BulkCounter BulkCounterOf(FirstNumberReader reader);

}  // namespace mvz::records::engine
