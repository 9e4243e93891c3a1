#!/usr/bin/env bash
# How long a complete scripted test run of build/mvz takes in folders of
# 1,000,000 and 10,000,000 candidates, against the durable floor of the same
# work (bench/durable_floor.cpp: the fastest correct way found to read both
# files and write the same ranking bytes durably), for a candidate who scores
# 0 (test/scripts/zero-score-run.txt: the rank position is at the first -1,
# half-way down the ranking) and one who scores 114
# (test/scripts/full-run.txt: the first line); the peak memory of the runs;
# the run's ranking checked byte for byte, in every round, against the one
# standard tools make of its register (head | cut | sort -rn | awk), and
# timed against those tools; the phases of one run of each size (its system
# calls stamped by strace, and the floor's own stamps); and, in a new
# ordinary folder (the starting pair and 100 candidates), the CPU time of a
# whole run of the program built on the system's shared C++ runtime against
# /bin/true's, and the CPU used while the program waits for a key, in that
# folder and in the 1,000,000 one with the pool's threads started.
#
#   taskset -c 8-11 bench/ranking_rebuild.sh
#
# On a shared machine, keep the benchmark on a few CPUs of its own (its
# programs take their threads from the affinity they are given) and read
# the load it reports. Each round runs the program and the floor on
# identical fresh copies of the data files, synced to the disk and let
# settle first (MVZ_BENCH_SETTLE seconds, default 0.3); which goes first
# turns round by round; the figure is the median of the rounds' ratios
# run / floor, with their minimum and maximum. MVZ_BENCH_SIZES (default
# "1000000 10000000"), MVZ_BENCH_ROUNDS (default 15; 10,000,000 candidates
# get 9, or MVZ_BENCH_BIG_ROUNDS) and MVZ_BENCH_PROGRAM (default build/mvz)
# change the work; MVZ_BENCH_SHARED_PROGRAM (default
# build/bench/mvz_shared_runtime) is the build whose CPU is set against
# /bin/true's; MVZ_BENCH_PHASES=0 leaves out the stamped runs.
# MVZ_BENCH_DIR (default /var/tmp) is where the folders are made: it should
# be on the disk the program is meant for. MVZ_BENCH_BASELINE, a program
# built from other code, takes its turn in the same rounds (the three in a
# rotating order): the figures then include it against the floor and the
# run against it, the fairest test of a change on a noisy machine.
#
# Targets, for each score: run / floor <= 1.1 on 1M (at least 15 rounds)
# and <= 1.05 on 10M (at least 9); peak memory <= 32 MB at 10M. An ordinary
# run: at most 2.5 times the task-clock of /bin/true, measured side by side.
# A key wait: no clock tick of CPU in 5 s, every thread asleep.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target mvz_bench >/dev/null

work=$(mktemp -d "${MVZ_BENCH_DIR:-/var/tmp}/mvz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/ranking_rebuild.py" "$root" "$work"
