#!/usr/bin/env bash
# How long a complete scripted test run of build/mvz takes in folders of
# 1,000,000 and 10,000,000 candidates, against the durable floor of the same
# work (bench/durable_floor.cpp: the fastest correct way to read both files
# and write the same ranking bytes durably), for a candidate who scores 0
# (test/scripts/zero-score-run.txt: the rank position is at the first -1,
# half-way down the ranking) and one who scores 114
# (test/scripts/full-run.txt: the first line); the peak memory of the runs;
# the run's ranking checked byte for byte against the one standard tools
# make of its register (head | cut | sort -rn | awk), and timed against
# those tools; and, for an ordinary folder (the starting pair and 100
# candidates), the CPU time of a whole run and the CPU used while it waits
# for a key.
#
#   bench/ranking_rebuild.sh
#
# Each round runs the program and the floor on identical fresh copies of the
# data files, synced to the disk first, in alternating order; the figure is
# the median of the rounds' ratios run / floor. MVZ_BENCH_SIZES (default
# "1000000 10000000"), MVZ_BENCH_ROUNDS (default 9; 10,000,000 candidates
# get 5, or MVZ_BENCH_BIG_ROUNDS) and MVZ_BENCH_PROGRAM (default
# build/mvz) change the work;
# MVZ_BENCH_DIR (default /var/tmp) is where the folders are made: it should
# be on the disk the program is meant for. MVZ_BENCH_BASELINE, a program
# built from other code, takes its turn in the same rounds (the three in a
# rotating order): the figures then include it against the floor and the
# run against it, the fairest test of a change on a noisy machine.
#
# Targets, for the worse of the two scores: run / floor <= 1.2 on 1M and
# <= 1.1 on 10M; peak memory <= 32 MB. Ordinary folder: at most 4 ms of CPU
# for a whole run, none while waiting for a key.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target mvz_bench >/dev/null

work=$(mktemp -d "${MVZ_BENCH_DIR:-/var/tmp}/mvz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$root" "$work" "${MVZ_BENCH_SIZES:-1000000 10000000}" "${MVZ_BENCH_ROUNDS:-9}" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, time

root, work, sizes, rounds = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3].split()], int(sys.argv[4])
program = os.environ.get("MVZ_BENCH_PROGRAM") or os.path.join(root, "build", "mvz")
baseline = os.environ.get("MVZ_BENCH_BASELINE")
floor = os.path.join(root, "build", "bench", "mvz_durable_floor")
make_files = os.path.join(root, "build", "bench", "mvz_make_data_files")
scripts = {0: os.path.join(root, "test", "scripts", "zero-score-run.txt"),
           114: os.path.join(root, "test", "scripts", "full-run.txt")}
script = scripts[114]
# The floor's threads: one per CPU but the one its writer needs (its head).
floor_env = dict(os.environ, T=str(max(1, len(os.sched_getaffinity(0)) - 1)))
names = ("MVZ.DAD", "MVZ.SAI")
# The same ranking made by standard tools from the register: the first word
# of every line but the last, highest first, each line its position (two
# characters at least), a space, the total and CR LF; written, flushed and
# renamed over MVZ.SAI.
pipeline = ["sh", "-c", "head -n -1 MVZ.DAD | cut -d' ' -f1 | LC_ALL=C sort -rn | "
            "awk '{ printf \"%2d %d\\r\\n\", NR, $1 }' > MVZ.SAI.new && sync MVZ.SAI.new && "
            "mv MVZ.SAI.new MVZ.SAI && sync ."]
def pristine(candidates):
    folder = os.path.join(work, f"pristine-{candidates}")
    os.makedirs(folder)
    subprocess.run([make_files, str(candidates)], cwd=folder, check=True)
    return folder

def fresh_copy(source):
    folder = os.path.join(work, "run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in names:
        shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
    os.sync()
    return folder

def timed(command, folder, stdin_path=None, env=None):
    """Wall time in seconds. The child starts from this process's own folder
    (no cwd= argument), so that it is spawned without a copy of this one."""
    os.chdir(folder)
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter_ns()
    child = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    elapsed = (time.perf_counter_ns() - start) / 1e9
    if stdin_path:
        stdin.close()
    os.chdir(work)
    if child.returncode != 0:
        sys.exit(f"{command[0]} ended with status {child.returncode}: {child.stderr.decode(errors='replace')}")
    return elapsed

def peak_kb(folder, script):
    """The run's peak resident memory, through /usr/bin/time, which is small
    itself (a child of this Python process would count Python's memory)."""
    report = os.path.join(work, "peak.txt")
    timed(["/usr/bin/time", "-f", "%M", "-o", report, program], folder, script)
    with open(report) as figures:
        return int(figures.read().split()[-1])

def cpu_ms(folder):
    """CPU time of a whole run: task-clock from perf stat where there is
    perf, otherwise the child's getrusage."""
    report = os.path.join(work, "cpu.txt")
    if shutil.which("perf"):
        timed(["perf", "stat", "-x,", "-e", "task-clock", "-o", report, program], folder, script)
        with open(report) as figures:
            line = next(l for l in figures if "task-clock" in l)
        return float(line.split(",")[0])
    os.chdir(folder)
    with open(script, "rb") as keys:
        child = subprocess.Popen([program], stdin=keys, stdout=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
    os.chdir(work)
    return (usage.ru_utime + usage.ru_stime) * 1e3

def lines_of(path):
    with open(path, "rb") as data:
        return sum(block.count(b"\n") for block in iter(lambda: data.read(1 << 20), b""))

results, run_times = {}, {}
for candidates in sizes:
    source = pristine(candidates)
    register_lines = lines_of(os.path.join(source, "MVZ.DAD"))
    count = rounds if candidates < 10_000_000 else int(os.environ.get("MVZ_BENCH_BIG_ROUNDS") or min(rounds, 5))
    for score, keys in scripts.items():
        times, ratios, against_baseline = {"run": [], "floor": [], "baseline": []}, [], []
        for round_number in range(count):
            pair = {}
            turns = [("run", [program], keys, None), ("floor", [floor], None, floor_env)]
            if baseline:
                turns.append(("baseline", [baseline], keys, None))
            # Each program goes first as often as the others.
            first = round_number % len(turns)
            for what, command, stdin_path, env in turns[first:] + turns[:first]:
                folder = fresh_copy(source)
                pair[what] = timed(command, folder, stdin_path, env)
                times[what].append(pair[what])
                if what == "run" and round_number == 0:
                    if lines_of(os.path.join(folder, "MVZ.DAD")) != register_lines + 2:
                        sys.exit("the run did not add its two register lines")
                    # The run's ranking, byte for byte what the tools make of its register.
                    with open(os.path.join(folder, "MVZ.SAI"), "rb") as made:
                        ranking = made.read()
                    timed(pipeline, folder)
                    with open(os.path.join(folder, "MVZ.SAI"), "rb") as expected:
                        if expected.read() != ranking:
                            sys.exit(f"score {score}: the run's ranking is not the tools' ranking of its register")
            ratios.append(pair["run"] / pair["floor"])
            if baseline:
                against_baseline.append((pair["baseline"] / pair["floor"], pair["run"] / pair["baseline"]))
        peak = peak_kb(fresh_copy(source), keys)
        medians = {what: statistics.median(values) for what, values in times.items() if values}
        results[(candidates, score)] = (statistics.median(ratios), peak)
        run_times[(candidates, score)] = times
        print(f"{candidates:>10,} candidates ({register_lines:,} register lines), score {score:>3}, {count} rounds: "
              f"run {medians['run'] * 1e3:8.1f} ms  floor {medians['floor'] * 1e3:8.1f} ms  "
              f"run/floor {statistics.median(ratios):.3f} (rounds {min(ratios):.3f} to {max(ratios):.3f})  "
              f"peak {peak / 1024:.1f} MB", flush=True)
        if baseline:
            print(f"{'':>10}   baseline/floor {statistics.median(b for b, _ in against_baseline):.3f}, "
                  f"run/baseline {statistics.median(r for _, r in against_baseline):.3f}", flush=True)
    tools = statistics.median(timed(pipeline, fresh_copy(source)) for _ in range(min(count, 3)))
    worst_run = max(statistics.median(times["run"]) for times in [run_times[(candidates, s)] for s in scripts])
    print(f"{candidates:>10,} candidates: the tools' pipeline {tools * 1e3:8.1f} ms, "
          f"the slower run / pipeline {worst_run / tools:.4f}", flush=True)
    shutil.rmtree(source)

# An ordinary folder: CPU of a whole run, and CPU while it waits for a key.
source = pristine(100)
cpu, wall = [], []
for _ in range(21):
    cpu.append(cpu_ms(fresh_copy(source)))
    wall.append(timed([program], fresh_copy(source), script))
folder = fresh_copy(source)
reading, writing = os.pipe()
os.chdir(folder)
# Its input is closed after the signal: what it says of that is no figure.
child = subprocess.Popen([program], stdin=reading, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.chdir(work)
os.close(reading)
def ticks_and_threads(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    with open(f"/proc/{pid}/status") as status:
        threads = next(line.split()[1] for line in status if line.startswith("Threads:"))
    return int(fields[11]) + int(fields[12]), int(threads)
time.sleep(0.5)
before, threads = ticks_and_threads(child.pid)
time.sleep(2.0)
after, _ = ticks_and_threads(child.pid)
child.send_signal(signal.SIGTERM)
os.close(writing)
child.wait()
print(f"ordinary folder (starting pair and 100 candidates, 21 runs): CPU {statistics.median(cpu):.2f} ms "
      f"per whole run (median), wall {statistics.median(wall) * 1e3:.2f} ms; waiting for a key: "
      f"{after - before} clock ticks of CPU in 2 s, {threads} thread(s)")

checks = []
for candidates, limit in ((1_000_000, 1.2), (10_000_000, 1.1)):
    measured = [results[(candidates, score)] for score in scripts if (candidates, score) in results]
    if measured:
        worst = max(ratio for ratio, _ in measured)
        checks.append((f"run/floor <= {limit} on {candidates:,} (worse score: {worst:.3f})", worst <= limit))
if results:
    peak = max(kb for _, kb in results.values()) / 1024
    checks.append((f"peak <= 32 MB ({peak:.1f} MB)", peak <= 32))
checks += [("ordinary run CPU <= 4 ms", statistics.median(cpu) <= 4.0), ("no CPU at a key wait", after == before)]
for what, met in checks:
    print(f"  {'met   ' if met else 'MISSED'} {what}")
sys.exit(0 if all(met for _, met in checks) else 3)
PY
