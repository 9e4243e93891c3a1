#!/usr/bin/env bash
# Which lines of the program the kept fuzzing corpora reach, and which the
# test suite reaches: everything is built with clang's source coverage (no
# sanitizers); every target runs once over its corpus in test/fuzz/corpus/
# and its seeds, and the test suite runs whole (the program it starts as a
# child writes its counts too). The counts are written to
# doc/fuzz-coverage.md: the share of every line of the program, whether a
# target links it or not, a table per file and the line ranges the fuzzers
# never reach.
#   tools/fuzz-coverage.sh [CAMPAIGN-TABLE]   (tools/fuzz.sh campaign passes its table)
# MVZ_COVERAGE_TESTS=0 leaves the test suite out; MVZ_FUZZ_JOBS sets the
# build's and the suite's jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-packages.sh fuzz fuzz-coverage
with_tests=${MVZ_COVERAGE_TESTS:-1}
[ "$with_tests" = 0 ] || tools/ensure-packages.sh tests
table=${1:-}
build=build-fuzz-coverage
out=doc/fuzz-coverage.md
jobs=${MVZ_FUZZ_JOBS:-$(nproc)}
source tools/fuzz-targets.sh
tests=OFF
[ "$with_tests" = 0 ] || tests=ON
# The program itself and the tests are linked with the fuzzer's coverage
# runtime (without its main), which the code built for the targets needs.
CXX=clang++ cmake -S . -B "$build" -DMVZ_FUZZ=ON -DMVZ_FUZZ_COVERAGE=ON -DMVZ_BUILD_TESTS="$tests" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$with_tests" = 0 ]; then
  cmake --build "$build" -j "$jobs" --target mvz "${targets[@]/#/fuzz_}" >/dev/null
else
  cmake --build "$build" -j "$jobs" >/dev/null
fi

profiles="$build/profiles"
rm -rf "$profiles" && mkdir -p "$profiles/fuzz" "$profiles/tests"
fuzz_objects=()
for target in "${targets[@]}"; do
  binary="$build/test/fuzz/fuzz_$target"
  inputs=()
  for folder in "$kept/seeds/$target" "$kept/corpus/$target"; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  # -runs=0: every input once, no fuzzing.
  LLVM_PROFILE_FILE="$profiles/fuzz/$target-%p.profraw" "$binary" -runs=0 "${inputs[@]}" >/dev/null 2>&1
  fuzz_objects+=(-object "$binary")
done
llvm-profdata merge -sparse "$profiles"/fuzz/*.profraw -o "$build/fuzz.profdata"
# The program's own binary names every line of the program: a file no
# target links counts with none of its lines reached.
program_objects=(-object "$build/mvz")

test_objects=()
failed_tests=
if [ "$with_tests" = 1 ]; then
  for binary in "$build"/test/test_*; do
    [ -x "$binary" ] && test_objects+=(-object "$binary")
  done
  # %4m: the counts of each binary merged into four files as they come, so
  # that thousands of runs of the program make four files, not thousands.
  log="$build/tests.log"
  if ! (cd "$build" && LLVM_PROFILE_FILE="$PWD/profiles/tests/%4m.profraw" ctest -j "$jobs" >"$PWD/tests.log" 2>&1); then
    failed_tests=$(sed -n 's/.* \([0-9][0-9]*\) tests* failed out of.*/\1/p' "$log")
  fi
  llvm-profdata merge -sparse "$profiles"/tests/*.profraw -o "$build/tests.profdata"
  llvm-profdata merge -sparse "$build/fuzz.profdata" "$build/tests.profdata" -o "$build/either.profdata"
fi

# The program's own code only: not the tests, the fuzz targets or the system's headers.
ignore=(-ignore-filename-regex='(^|/)(test|usr)/')
export_lcov() {  # profile, output, objects...
  local profile=$1 output=$2
  shift 2
  # Functions of the tests' and targets' own code share names across the
  # binaries, which llvm-cov warns of; they are not counted.
  llvm-cov export -format=lcov -instr-profile="$profile" "${ignore[@]}" "$@" 2> >(grep -v 'mismatched data' >&2) >"$output"
}
export_lcov "$build/fuzz.profdata" "$build/fuzz.lcov" "${program_objects[@]}" "${fuzz_objects[@]}"
if [ "$with_tests" = 1 ]; then
  export_lcov "$build/tests.profdata" "$build/tests.lcov" "${program_objects[@]}" "${test_objects[@]}"
  export_lcov "$build/either.profdata" "$build/either.lcov" "${program_objects[@]}" "${fuzz_objects[@]}" "${test_objects[@]}"
fi

# From the lcov records: SF names a file, DA:line,count one line of it. Each
# record is printed as "which file line reached" with the file named by its
# place under src/ or include/.
lines_of() {  # which, lcov
  awk -v which="$1" '
    /^SF:/ {
      file = substr($0, 4)
      sub(/.*\/layers\/[a-z_]+-public\//, "include/", file)
      sub(/.*\/layers\/[a-z_]+\//, "src/", file)
      sub(/^src\/engine\//, "src/records/engine/", file)
      sub(/.*\/src\//, "src/", file)
      sub(/.*\/include\//, "include/", file)
    }
    /^DA:/ { split(substr($0, 4), f, ","); print which, file, f[1], (f[2] > 0 ? 1 : 0) }
  ' "$2"
}

{
  echo "# What the fuzzing corpora and the test suite reach"
  echo
  echo "Written by \`tools/fuzz-coverage.sh\` (and at the end of \`tools/fuzz.sh campaign\`): every"
  echo "fuzz target runs once over its kept corpus (\`test/fuzz/corpus/\`) and seeds, and the test"
  echo "suite runs whole, built with clang's source coverage; the counts are those of every line"
  echo "of the program's own files under \`src/\`, whether a fuzz target links the file or not."
  if [ -n "$table" ] && [ -f "$table" ]; then
    echo
    echo "## The campaign"
    echo
    cat "$table"
  fi
  {
    lines_of fuzz "$build/fuzz.lcov"
    if [ "$with_tests" = 1 ]; then
      lines_of tests "$build/tests.lcov"
      lines_of either "$build/either.lcov"
    fi
  } | awk -v tests="$with_tests" -v failed="$failed_tests" '
    # A line counts once per file, reached when any binary reached it.
    { key = $2 SUBSEP $3; files[$2] = 1; known[key] = 1; if ($4) hit[$1, key] = 1 }
    function ranges(file,    n, i, line, first, previous, out, list) {
      n = 0
      for (key in known) {
        split(key, part, SUBSEP)
        if (part[1] == file && !((("fuzz") SUBSEP key) in hit)) list[++n] = part[2] + 0
      }
      # insertion sort: a file has a few hundred lines at most
      for (i = 2; i <= n; ++i) { line = list[i]; j = i - 1; while (j > 0 && list[j] > line) { list[j + 1] = list[j]; --j } list[j + 1] = line }
      out = ""; first = -1
      for (i = 1; i <= n; ++i) {
        if (first < 0) first = list[i]
        else if (list[i] != previous + 1) { out = out (first == previous ? first : first "-" previous) ", "; first = list[i] }
        previous = list[i]
      }
      if (first >= 0) out = out (first == previous ? first : first "-" previous)
      sub(/, $/, "", out)
      return out
    }
    END {
      for (key in known) {
        split(key, part, SUBSEP); file = part[1]
        ++total[file]; ++all
        for (w = 1; w <= 3; ++w) {
          which = (w == 1 ? "fuzz" : w == 2 ? "tests" : "either")
          if ((which SUBSEP key) in hit) { ++reached[which, file]; ++sum[which] }
        }
      }
      share = "%.1f %% (%d of %d lines)"
      print ""
      print "## In all"
      print ""
      printf "- the fuzz targets: " share "\n", all ? 100 * sum["fuzz"] / all : 0, sum["fuzz"], all
      if (tests) {
        printf "- the test suite: " share "%s\n", all ? 100 * sum["tests"] / all : 0, sum["tests"], all,
               failed != "" ? " (" failed " tests failed in the coverage build; their runs count as far as they went)" : ""
        printf "- either: " share "\n", all ? 100 * sum["either"] / all : 0, sum["either"], all
      }
      print ""
      print "## Lines reached, per file"
      print ""
      if (tests) {
        print "| file | lines | fuzzers | tests | either | never reached by the fuzzers |"
        print "|---|---|---|---|---|---|"
      } else {
        print "| file | lines | fuzzers | never reached by the fuzzers |"
        print "|---|---|---|---|"
      }
      n = 0
      for (file in files) names[++n] = file
      for (i = 2; i <= n; ++i) { f = names[i]; j = i - 1; while (j > 0 && names[j] > f) { names[j + 1] = names[j]; --j } names[j + 1] = f }
      for (i = 1; i <= n; ++i) {
        file = names[i]
        cell = sprintf("%d (%.0f%%)", reached["fuzz", file], 100 * reached["fuzz", file] / total[file])
        if (tests) {
          printf "| %s | %d | %s | %d (%.0f%%) | %d (%.0f%%) | %s |\n", file, total[file], cell,
                 reached["tests", file], 100 * reached["tests", file] / total[file],
                 reached["either", file], 100 * reached["either", file] / total[file], ranges(file)
        } else {
          printf "| %s | %d | %s | %s |\n", file, total[file], cell, ranges(file)
        }
      }
    }'
} >"$out"
echo "coverage report: $out"
