#!/usr/bin/env bash
# Which lines of the program the kept fuzzing corpora reach: every target is
# built with clang's source coverage (no sanitizers) and run once over its
# corpus in test/fuzz/corpus/ and its seeds; the counts are written to
# doc/fuzz-coverage.md, a table per file and the line ranges never reached.
#   tools/fuzz-coverage.sh [CAMPAIGN-TABLE]   (tools/fuzz.sh campaign passes its table)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-packages.sh fuzz fuzz-coverage
table=${1:-}
build=build-fuzz-coverage
out=doc/fuzz-coverage.md
source tools/fuzz-targets.sh
CXX=clang++ cmake -S . -B "$build" -DMVZ_FUZZ=ON -DMVZ_FUZZ_COVERAGE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

profiles="$build/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
objects=()
for target in "${targets[@]}"; do
  binary="$build/test/fuzz/fuzz_$target"
  inputs=()
  for folder in "$kept/seeds/$target" "$kept/corpus/$target"; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  # -runs=0: every input once, no fuzzing.
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$binary" -runs=0 "${inputs[@]}" >/dev/null 2>&1
  objects+=(-object "$binary")
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$build/fuzz.profdata"

# The program's own code only: not the tests, the fuzz targets or the system's headers.
only=(-instr-profile="$build/fuzz.profdata" -ignore-filename-regex='(^|/)(test|usr)/')
lcov="$build/fuzz.lcov"
# The fuzz targets' own functions share names across the binaries, which
# llvm-cov warns of; they are not counted.
llvm-cov export -format=lcov "${only[@]}" "${objects[@]}" 2> >(grep -v 'mismatched data' >&2) >"$lcov"

{
  echo "# What the fuzzing corpora reach"
  echo
  echo "Written by \`tools/fuzz-coverage.sh\` (and at the end of \`tools/fuzz.sh campaign\`): every"
  echo "fuzz target runs once over its kept corpus (\`test/fuzz/corpus/\`) and seeds, built with clang's"
  echo "source coverage; the counts are those of the program's own files under \`src/\`."
  if [ -n "$table" ] && [ -f "$table" ]; then
    echo
    echo "## The campaign"
    echo
    cat "$table"
  fi
  echo
  echo "## Lines reached, per file"
  echo
  echo "| file | lines | reached | share | never reached |"
  echo "|---|---|---|---|---|"
  # From the lcov records: SF names a file, DA:line,count one line of it.
  awk '
    function flush() {
      if (file == "") return
      ranges = ""; first = -1; previous = -1
      for (i = 1; i <= n; ++i) {
        line = missed[i]
        if (first < 0) { first = line }
        else if (line != previous + 1) { ranges = ranges sep(first, previous); first = line }
        previous = line
      }
      if (first >= 0) ranges = ranges sep(first, previous)
      sub(/, $/, "", ranges)
      printf "| %s | %d | %d | %.0f%% | %s |\n", file, total, reached, total ? 100 * reached / total : 100, ranges
      file = ""
    }
    function sep(a, b) { return (a == b ? a : a "-" b) ", " }
    /^SF:/ { flush(); file = substr($0, 4); sub(/.*\/layers\/[a-z_]+\//, "src/", file); sub(/^src\/engine\//, "src/records/engine/", file); sub(/.*\/src\//, "src/", file); total = 0; reached = 0; n = 0 }
    /^DA:/ { split(substr($0, 4), f, ","); ++total; if (f[2] > 0) ++reached; else missed[++n] = f[1] }
    END { flush() }
  ' "$lcov" | sort
  echo
  echo "## In all"
  echo
  echo '```'
  llvm-cov report "${only[@]}" "${objects[@]}" 2>/dev/null | grep -E '^(Filename|TOTAL)' | sed 's/  */ /g'
  echo '```'
} >"$out"
echo "coverage report: $out"
