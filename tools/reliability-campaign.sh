#!/usr/bin/env bash
# The long reliability campaigns, kept out of CI: the concurrency and
# crash-consistency tests of test_reliability with larger numbers, and the
# figures they print.
#
#   tools/reliability-campaign.sh [build-dir]
#
# The sizes can be set from outside, for example to repeat a failing seed:
#   MVZ_CONCURRENT_RUNS    runs at once in one folder            (here 8)
#   MVZ_CONCURRENT_ROUNDS  rounds of those runs                  (here 250)
#   MVZ_CRASH_TRIALS       runs killed, each followed by a whole run (here 20000)
#   MVZ_CRASH_WORKERS      kill series side by side, each in its own folder (4)
#   MVZ_CRASH_SEED         seed of the kill moments and answers  (random)
# CI runs the same tests with 8 x 25 runs and 500 kill trials.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

export MVZ_CONCURRENT_RUNS=${MVZ_CONCURRENT_RUNS:-8}
export MVZ_CONCURRENT_ROUNDS=${MVZ_CONCURRENT_ROUNDS:-250}
export MVZ_CRASH_TRIALS=${MVZ_CRASH_TRIALS:-20000}

cmake -S . -B "$build" -DMVZ_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target mvz test_reliability >/dev/null

# The kill trials need fsync and rename on a real disk, not a memory file system.
tmp=${TMPDIR:-/tmp}
if [ "$(stat -f -c %T "$tmp")" = tmpfs ]; then
  echo "warning: $tmp is a tmpfs; set TMPDIR to a folder on a disk" >&2
fi

echo "concurrency: $MVZ_CONCURRENT_ROUNDS rounds of $MVZ_CONCURRENT_RUNS runs at once;" \
  "crash consistency: $MVZ_CRASH_TRIALS kill trials"
start=$(date +%s)
"$build/test/test_reliability" --gtest_brief=1
echo "campaign finished in $(( $(date +%s) - start )) s"
