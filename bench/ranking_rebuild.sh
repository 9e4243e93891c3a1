#!/usr/bin/env bash
# How long a complete test run takes in a folder whose register holds a
# million candidates, against `cut | sort -rn` on the same register, and how
# much memory the run needs at its peak.
#
#   bench/ranking_rebuild.sh            a whole scripted run of build/mvz
#   bench/ranking_rebuild.sh --driver   the records steps alone, through
#                                       build/bench/mvz_rebuild_driver
#
# Targets: the run in at most a tenth of the pipeline's time, at most 32 MB.
# MVZ_BENCH_CANDIDATES changes the number of candidates (default 1000000).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
candidates=${MVZ_BENCH_CANDIDATES:-1000000}
rounds=3
timed=("$root/build/mvz")
what="whole scripted test run"
if [[ ${1:-} == --driver ]]; then
  timed=("$root/build/bench/mvz_rebuild_driver")
  what="records steps alone (driver)"
fi
if [[ ! -x ${timed[0]} ]]; then
  echo "missing ${timed[0]}: build it first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mvz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The register: the starting end marker, then each candidate followed by the
# end marker of that run. The ranking is what the last run wrote: every total,
# highest first, then a -1 for every marker but the newest.
python3 - "$candidates" <<'PY'
import os, random, sys
count = int(sys.argv[1])
rng = random.Random(1995)
marker = b"-1       \r\n"
totals = []
with open("MVZ.DAD", "wb") as register:
    register.write(marker)
    lines = []
    for i in range(1, count + 1):
        scores = (2 * rng.randint(0, 24), 3 * rng.randint(0, 13), rng.randint(0, 7), 2 * rng.randint(0, 10))
        total = sum(scores)
        totals.append(total)
        lines.append(b"%d CANDIDATO %d %d/%d/%d/%d\r\n" % ((total, i) + scores))
        lines.append(marker)
        if len(lines) >= 100000:
            register.write(b"".join(lines))
            lines.clear()
    register.write(b"".join(lines))
totals.sort(reverse=True)
with open("MVZ.SAI", "wb") as ranking:
    scores = totals + [-1] * count
    ranking.write(b"".join(b"%2d %d\r\n" % (position, score) for position, score in enumerate(scores, 1)))
# On the disk before timing starts, as an old register would be: the run's
# own flushes then cost what they cost in use.
for name in ("MVZ.DAD", "MVZ.SAI"):
    with open(name, "rb+") as written:
        os.fsync(written.fileno())
PY

# The keys of a typical test run, line by line.
answers() {
  local i
  echo 2                               # opening screen: take the test
  echo .                               # logic title
  for i in $(seq 24); do echo V; done
  echo .                               # reasoning title
  for i in $(seq 5); do echo PALAVRA; done
  echo "23 30"
  for i in $(seq 6); do echo 1; done
  echo .                               # memory title
  echo .                               # memory study screen
  for i in $(seq 7); do echo 1; done
  echo .                               # knowledge title
  for i in $(seq 10); do echo A; done
  echo CANDIDATO BENCH                 # name
  echo N                               # no printing
  echo .                               # verdict
  echo .                               # blank screen before the end marker
  echo .                               # closing screen
}
answers > answers.txt

now() { date +%s%N; }
lines_of() { wc -l < "$1"; }

best_pipeline=""
best_run=""
peak_kb=0
for round in $(seq "$rounds"); do
  start=$(now)
  cut -d' ' -f1 MVZ.DAD | sort -rn > /dev/null
  elapsed=$(( $(now) - start ))
  [[ -z $best_pipeline || $elapsed -lt $best_pipeline ]] && best_pipeline=$elapsed

  register_before=$(lines_of MVZ.DAD)
  start=$(now)
  if [[ -x /usr/bin/time ]]; then
    status=0
    cat answers.txt | /usr/bin/time -v -o time.txt "${timed[@]}" > /dev/null 2> stderr.txt || status=$?
    elapsed=$(( $(now) - start ))
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
  else
    status=0
    kb=$(cat answers.txt | python3 -c '
import resource, subprocess, sys
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=open("stderr.txt", "w")).returncode
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status)' "${timed[@]}") || status=$?
    elapsed=$(( $(now) - start ))
  fi
  if [[ $status -ne 0 ]]; then
    echo "the run ended with exit status $status:" >&2
    cat stderr.txt >&2
    exit 1
  fi
  if [[ $(lines_of MVZ.DAD) -ne $(( register_before + 2 )) ]]; then
    echo "the run did not add its two register lines: this build does not run the whole test yet," >&2
    echo "so its time does not include the ranking rebuild (try --driver)" >&2
    exit 2
  fi
  [[ -z $best_run || $elapsed -lt $best_run ]] && best_run=$elapsed
  (( kb > peak_kb )) && peak_kb=$kb
done

python3 - "$best_pipeline" "$best_run" "$peak_kb" "$what" "$(lines_of MVZ.DAD)" <<'PY'
import sys
pipeline, run, peak_kb, what, lines = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
ratio = run / pipeline
peak_mb = peak_kb / 1024
print(f"register of {lines} lines, best of 3 rounds")
print(f"cut -d' ' -f1 MVZ.DAD | sort -rn : {pipeline / 1e9:8.3f} s")
print(f"{what:33s}: {run / 1e9:8.3f} s")
print(f"ratio run / pipeline              : {ratio:8.3f}   (target at most 0.100)")
print(f"peak memory of the run            : {peak_mb:8.1f} MB (target at most 32 MB)")
met = ratio <= 0.1 and peak_mb <= 32
print("targets met" if met else "TARGETS MISSED")
sys.exit(0 if met else 3)
PY
