#!/usr/bin/env bash
# A check of the fuzz targets themselves: each mutant in tools/fuzz-mutants/
# is a small wrong change of the program (a patch whose head names the
# target that must find it, "# target: NAME"). For each, a copy of the
# source tree gets the patch, the target is built there with the sanitizers
# as tools/fuzz.sh builds it, and it fuzzes from its kept corpus and seeds
# for SECONDS (default 60) on one core; it must report a finding. Before
# the mutants, each target named replays its kept inputs unmutated, so that
# a finding is the mutant's. The checkout itself is never patched.
#
#   tools/fuzz-mutants.sh [SECONDS [MUTANT...]]   (MUTANT: a patch's name without .patch)
#
# Run by hand (doc/reliability.md): it takes a build and a minute per mutant.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/fuzz-targets.sh
seconds=${1:-60}
[ $# -gt 0 ] && shift
mutants=("$@")
if [ ${#mutants[@]} -eq 0 ]; then
  for patch in tools/fuzz-mutants/*.patch; do
    name=${patch##*/}
    mutants+=("${name%.patch}")
  done
fi
jobs=${MVZ_FUZZ_JOBS:-4}
work=build-fuzz-mutants
source=$work/source
build=$work/build
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The tree as it stands, uncommitted changes and new files included, every
# file stamped now: an object the build kept from a mutant of an earlier run
# is then older than its source, and built again.
rm -rf "$source" && mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard -- . ':!:build*' |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xmf - -C "$source"
CXX=clang++ cmake -S "$source" -B "$build" -DMVZ_FUZZ=ON -DMVZ_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMVZ_SANITIZE=ON >/dev/null

target_of() { sed -n 's/^# target: //p' "tools/fuzz-mutants/$1.patch"; }

fuzz_options() {  # target, findings folder
  options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$2/")
  [ -f "$kept/dictionaries/$1.dict" ] && options+=(-dict="$kept/dictionaries/$1.dict")
  return 0
}

# A fresh copy of the kept inputs of `target`.
fresh_corpus() {  # target, folder
  rm -rf "$2" && mkdir -p "$2"
  for folder in "$kept/seeds/$1" "$kept/corpus/$1"; do
    [ -d "$folder" ] && find "$folder" -maxdepth 1 -type f -exec cp -t "$2" {} +
  done
  return 0
}

taskset -c 0 true 2>/dev/null && pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')") || pin=()

# Unmutated, every target the mutants name passes its kept inputs.
mapfile -t checked < <(for mutant in "${mutants[@]}"; do target_of "$mutant"; done | sort -u)
for target in "${checked[@]}"; do
  cmake --build "$build" -j "$jobs" --target "fuzz_$target" >/dev/null
  fresh_corpus "$target" "$work/corpus/$target"
  fuzz_options "$target" "$work/findings/unmutated"
  mkdir -p "$work/findings/unmutated"
  "$build/test/fuzz/fuzz_$target" "${options[@]}" -runs=0 "$work/corpus/$target" >"$work/$target.unmutated.log" 2>&1 ||
    { tail -30 "$work/$target.unmutated.log" >&2; echo "$target fails on its kept inputs without a mutant" >&2; exit 1; }
done

printf '| mutant | target | found | seconds | what |\n|---|---|---|---|---|\n'
missed=0
for mutant in "${mutants[@]}"; do
  patch=tools/fuzz-mutants/$mutant.patch
  target=$(target_of "$mutant")
  patch -s -d "$source" -p1 <"$patch"
  # Whatever happens, the copy goes back to the unmutated tree.
  trap 'patch -s -R -d "$source" -p1 <"$patch"' EXIT
  cmake --build "$build" -j "$jobs" --target "fuzz_$target" >/dev/null
  findings="$work/findings/$mutant"
  rm -rf "$findings" && mkdir -p "$findings"
  fresh_corpus "$target" "$work/corpus/$mutant"
  fuzz_options "$target" "$findings"
  log="$work/$mutant.log"
  start=$(date +%s.%N)
  status=0
  "${pin[@]}" "$build/test/fuzz/fuzz_$target" "${options[@]}" -seed=1 -max_total_time="$seconds" \
    "$work/corpus/$mutant" >"$log" 2>&1 || status=$?
  elapsed=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  found=no
  if [ "$status" -ne 0 ] && compgen -G "$findings/*" >/dev/null; then
    found=yes
  else
    missed=$((missed + 1))
  fi
  what=$(grep -m1 -E 'differs|ERROR: ' "$log" | tr '|' '/' | cut -c1-70 || true)
  printf '| %s | %s | %s | %s | %s |\n' "$mutant" "$target" "$found" "$elapsed" "$what"
  patch -s -R -d "$source" -p1 <"$patch"
  trap - EXIT
done
[ "$missed" -eq 0 ] || { echo "$missed mutant(s) not found within ${seconds}s" >&2; exit 1; }
