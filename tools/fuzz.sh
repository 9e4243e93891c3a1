#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (and the sanitizers), replays the
# kept regressions, then fuzzes each target for SECONDS (default 30) from its
# seeds. Any crash is kept under build-fuzz/findings/ and fails the run.
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -DMVZ_FUZZ=ON -DMVZ_SANITIZE=ON -DMVZ_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_data_files fuzz_keyboard fuzz_number_rule fuzz_parallel_reading >/dev/null
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1
# Data directories on tmpfs where there is one: fsync is then nearly free.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
for target in data_files keyboard number_rule parallel_reading; do
  binary="$build/test/fuzz/fuzz_$target"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n test/fuzz/seeds/$target/* "$corpus/" 2>/dev/null || true
  regressions=(test/fuzz/regressions/$target/*)
  if [ -e "${regressions[0]}" ]; then
    "$binary" "${regressions[@]}" >/dev/null 2>&1 || { echo "$target: a kept regression fails again" >&2; exit 1; }
  fi
  log="$build/findings/$target.log"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
      "$corpus" >"$log" 2>&1; then
    tail -30 "$log" >&2
    echo "$target: finding kept in $findings" >&2
    exit 1
  fi
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)
  echo "fuzz_$target: $runs executions in ${seconds}s, no findings"
done
