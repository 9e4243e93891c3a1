#!/usr/bin/env bash
# The libFuzzer targets of test/fuzz/ (one per *_fuzz.cpp), built with clang,
# optimised, with AddressSanitizer and UndefinedBehaviorSanitizer on.
#
#   tools/fuzz.sh [SECONDS]        what CI runs: replays the kept regressions and
#                                  corpora, then fuzzes every target for SECONDS
#                                  (default 30) on one core
#   tools/fuzz.sh speed [SECONDS]  executions per second of every target on one
#                                  core, from its kept corpus (default 30 s each)
#   tools/fuzz.sh campaign [RUNS [TARGET...]]
#                                  fuzzes every target (or those named) on all
#                                  cores until it has had RUNS executions
#                                  (default 10^7), keeps its minimised corpus in
#                                  test/fuzz/corpus/, its figures in
#                                  test/fuzz/campaign.md, and writes the coverage
#                                  report doc/fuzz-coverage.md
#
# MVZ_FUZZ_JOBS sets the build's jobs (default: every core); MVZ_FUZZ_SPEED_CORE
# the core `speed` runs on (default 0).
#
# A crash, a leak, a hang (10 s) or undefined behaviour fails the run; the input
# is kept under build-fuzz/findings/<target>/, to become a regression input in
# test/fuzz/regressions/<target>/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=ci
case "${1:-}" in
  speed | campaign) mode=$1; shift ;;
esac
build=build-fuzz
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
source tools/fuzz-targets.sh

build_targets() {  # build-folder, extra cmake options...
  local folder=$1
  shift
  CXX=clang++ cmake -S . -B "$folder" -DMVZ_FUZZ=ON -DMVZ_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j "${MVZ_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >/dev/null
}

# The options every run of `target` takes: its dictionary, its input limit, and
# the limits that turn a hang or a runaway allocation into a finding.
fuzz_options() {
  local target=$1
  options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$build/findings/$target/")
  [ -f "$kept/dictionaries/$target.dict" ] && options+=(-dict="$kept/dictionaries/$target.dict")
  return 0
}

# A working corpus of the seeds and the kept corpus, which the fuzzer adds to.
working_corpus() {
  local target=$1 corpus="$build/corpus/$1"
  mkdir -p "$corpus" "$build/findings/$target"
  for folder in "$kept/seeds/$target" "$kept/corpus/$target"; do
    [ -d "$folder" ] && find "$folder" -maxdepth 1 -type f -exec cp -n -t "$corpus" {} +
  done
  echo "$corpus"
}

replay_regressions() {
  local target=$1 binary="$build/test/fuzz/fuzz_$1"
  local regressions=("$kept/regressions/$target"/*)
  [ -e "${regressions[0]}" ] || return 0
  "$binary" "${regressions[@]}" >"$build/findings/$target.replay.log" 2>&1 ||
    { tail -30 "$build/findings/$target.replay.log" >&2; echo "$target: a kept regression fails again" >&2; exit 1; }
}

fuzz() {  # target, log, libFuzzer arguments...
  local target=$1 log=$2
  shift 2
  fuzz_options "$target"
  if ! "$build/test/fuzz/fuzz_$target" "${options[@]}" "$@" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "$target: finding kept in $build/findings/$target/" >&2
    exit 1
  fi
}

executions() { grep -oE 'Done [0-9]+ runs|fuzzed for [0-9]+ iterations' "$1" | grep -oE '[0-9]+' | tail -1; }
coverage_edges() { grep -oE 'cov: [0-9]+' "$1" | grep -oE '[0-9]+' | sort -n | tail -1 || echo 0; }

run_ci() {
  local seconds=${1:-30}
  build_targets "$build" -DMVZ_SANITIZE=ON
  for target in "${targets[@]}"; do
    local corpus
    corpus=$(working_corpus "$target")
    replay_regressions "$target"
    fuzz "$target" "$build/findings/$target.log" -max_total_time="$seconds" "$corpus"
    echo "fuzz_$target: $(executions "$build/findings/$target.log") executions in ${seconds}s, no findings"
  done
}

run_speed() {
  local seconds=${1:-30} speed_core=${MVZ_FUZZ_SPEED_CORE:-0}
  build_targets "$build" -DMVZ_SANITIZE=ON
  printf '| target | executions | seconds | per second |\n|---|---|---|---|\n'
  for target in "${targets[@]}"; do
    local corpus runs
    # A fresh copy of the kept inputs each time, and -seed fixed: two runs of
    # one build start alike and fuzz alike.
    corpus="$build/speed/$target"
    rm -rf "$corpus" && mkdir -p "$corpus" "$build/findings/$target"
    for folder in "$kept/seeds/$target" "$kept/corpus/$target"; do
      [ -d "$folder" ] && find "$folder" -maxdepth 1 -type f -exec cp -t "$corpus" {} +
    done
    taskset -c "$speed_core" true 2>/dev/null && pin=(taskset -c "$speed_core") || pin=()
    fuzz_options "$target"
    "${pin[@]}" "$build/test/fuzz/fuzz_$target" "${options[@]}" -seed=1 -max_total_time="$seconds" "$corpus" \
      >"$build/findings/$target.speed.log" 2>&1 || { tail -20 "$build/findings/$target.speed.log" >&2; exit 1; }
    runs=$(executions "$build/findings/$target.speed.log")
    printf '| %s | %s | %s | %s |\n' "$target" "$runs" "$seconds" "$((runs / seconds))"
  done
}

# One fuzzer per core, each kept on its core (a target whose engine shares
# its passes among threads pays dearly for threads that wander between
# cores), all adding to one corpus; says how many executions they made.
fuzz_on_every_core() {  # target, log, executions, cores, corpus
  local target=$1 log=$2 wanted=$3 cores=$4 corpus=$5 core pids=() failed=0 total=0 each
  each=$(( (wanted + cores - 1) / cores ))
  local allowed
  mapfile -t allowed < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ if (NF == 2) for (i = $1; i <= $2; ++i) print i; else print $1 }')
  for ((core = 0; core < cores; ++core)); do
    fuzz_options "$target"
    taskset -c "${allowed[core % ${#allowed[@]}]}" "$build/test/fuzz/fuzz_$target" "${options[@]}" \
      -runs="$each" -seed=$((core + 1)) "$corpus" >"$log.$core" 2>&1 &
    pids+=($!)
  done
  for core in "${!pids[@]}"; do
    wait "${pids[core]}" || { failed=1; tail -40 "$log.$core" >&2; }
    total=$((total + $(executions "$log.$core")))
  done
  cat "$log".* >"$log"
  [ "$failed" -eq 0 ] || { echo "$target: finding kept in $build/findings/$target/" >&2; exit 1; }
  echo "$total"
}

run_campaign() {
  local wanted=${1:-10000000} jobs
  [ $# -gt 1 ] && { shift; targets=("$@"); }
  jobs=$(nproc)
  build_targets "$build" -DMVZ_SANITIZE=ON
  # One row per target, kept with the corpora: a campaign of some targets
  # replaces their rows and keeps the others'.
  local report="$kept/campaign.md"
  [ -f "$report" ] || printf '| target | executions | cores | hours | edges | corpus |\n|---|---|---|---|---|---|\n' >"$report"
  for target in "${targets[@]}"; do
    local corpus log start runs minimised
    corpus=$(working_corpus "$target")
    replay_regressions "$target"
    log="$build/findings/$target.campaign.log"
    start=$(date +%s)
    echo "fuzz_$target: $wanted executions on $jobs cores..."
    runs=$(fuzz_on_every_core "$target" "$log" "$wanted" "$jobs" "$corpus")
    # The smallest set of inputs that keeps every edge reached.
    minimised="$build/minimised/$target"
    rm -rf "$minimised" && mkdir -p "$minimised"
    fuzz "$target" "$log.merge" -merge=1 "$minimised" "$corpus"
    rm -rf "${kept:?}/corpus/$target" && mkdir -p "$kept/corpus/$target" && cp "$minimised"/* "$kept/corpus/$target/"
    sed -i "/^| $target |/d" "$report"
    printf '| %s | %s | %s | %s | %s | %s inputs |\n' "$target" "$runs" "$jobs" \
      "$(awk -v s="$(( $(date +%s) - start ))" 'BEGIN { printf "%.2f", s / 3600 }')" \
      "$(coverage_edges "$log")" "$(find "$kept/corpus/$target" -type f | wc -l)" >>"$report"
  done
  cat "$report"
  tools/fuzz-coverage.sh "$report"
}

case $mode in
  ci) run_ci "$@" ;;
  speed) run_speed "$@" ;;
  campaign) run_campaign "$@" ;;
esac
