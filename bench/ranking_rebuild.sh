#!/usr/bin/env bash
# How long a complete scripted test run of build/mvz takes in folders of
# 100,000, 1,000,000 and 10,000,000 candidates, against the physical floor
# of the same work (bench/ranking_floor.cpp) and against
# `cut -d' ' -f1 MVZ.DAD | LC_ALL=C sort -rn`; the peak memory of the run;
# and, for an ordinary folder (the starting pair and 100 candidates), the CPU
# time of a whole run and the CPU used while it waits for a key.
#
#   bench/ranking_rebuild.sh
#
# The three commands take turns, in a different order each round, each on
# fresh copies of the data files synced to the disk first; the figures are
# medians. MVZ_BENCH_SIZES (default "100000 1000000 10000000"),
# MVZ_BENCH_ROUNDS (default 7; 10,000,000 candidates get 3) and MVZ_BENCH_PROGRAM
# (default build/mvz) change the work;
# MVZ_BENCH_DIR (default /var/tmp) is where the folders are made: it should
# be on the disk the program is meant for.
#
# Targets on 1,000,000 candidates: run / floor <= 1.2, run / pipeline <= 0.08,
# peak memory <= 32 MB; the run on 10,000,000 candidates at most 11 times the
# run on 1,000,000. Ordinary folder: about 4 ms of CPU or less for a whole
# run, none while waiting for a key.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target mvz_bench >/dev/null

work=$(mktemp -d "${MVZ_BENCH_DIR:-/var/tmp}/mvz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$root" "$work" "${MVZ_BENCH_SIZES:-100000 1000000 10000000}" "${MVZ_BENCH_ROUNDS:-7}" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, time

root, work, sizes, rounds = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3].split()], int(sys.argv[4])
program = os.environ.get("MVZ_BENCH_PROGRAM") or os.path.join(root, "build", "mvz")
floor = os.path.join(root, "build", "bench", "mvz_ranking_floor")
make_files = os.path.join(root, "build", "bench", "mvz_make_data_files")
script = os.path.join(root, "test", "scripts", "full-run.txt")
pipeline = ["sh", "-c", "cut -d' ' -f1 MVZ.DAD | LC_ALL=C sort -rn > /dev/null"]
names = ("MVZ.DAD", "MVZ.SAI")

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

def timed(command, folder, stdin_path=None):
    """Wall time in seconds. The child starts from this process's own folder
    (no cwd= argument), so that it is spawned without a copy of this one."""
    os.chdir(folder)
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter_ns()
    child = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = (time.perf_counter_ns() - start) / 1e9
    if stdin_path:
        stdin.close()
    os.chdir(work)
    if child.returncode != 0:
        sys.exit(f"{command[0]} ended with status {child.returncode}: {child.stderr.decode(errors='replace')}")
    return elapsed

def peak_kb(folder):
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

results = {}
for candidates in sizes:
    source = pristine(candidates)
    register_lines = lines_of(os.path.join(source, "MVZ.DAD"))
    count = rounds if candidates < 10_000_000 else min(rounds, 3)
    times = {"run": [], "floor": [], "pipeline": []}
    commands = [("run", [program], script), ("floor", [floor], None), ("pipeline", pipeline, None)]
    for round_number in range(count):
        turn = round_number % len(commands)
        for what, command, stdin_path in commands[turn:] + commands[:turn]:
            folder = fresh_copy(source)
            times[what].append(timed(command, folder, stdin_path))
            if what == "run" and round_number == 0 and lines_of(os.path.join(folder, "MVZ.DAD")) != register_lines + 2:
                sys.exit("the run did not add its two register lines")
    peak = peak_kb(fresh_copy(source))
    medians = {what: statistics.median(values) for what, values in times.items()}
    results[candidates] = (medians, peak)
    print(f"{candidates:>10,} candidates ({register_lines:,} register lines, {count} rounds): "
          f"run {medians['run'] * 1e3:8.1f} ms  floor {medians['floor'] * 1e3:8.1f} ms  "
          f"pipeline {medians['pipeline'] * 1e3:8.1f} ms  run/floor {medians['run'] / medians['floor']:.3f}  "
          f"run/pipeline {medians['run'] / medians['pipeline']:.4f}  peak {peak / 1024:.1f} MB", flush=True)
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
child = subprocess.Popen([program], stdin=reading, stdout=subprocess.DEVNULL)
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
if 1_000_000 in results:
    medians, peak = results[1_000_000]
    checks += [("run/floor <= 1.2 on 1M", medians["run"] / medians["floor"] <= 1.2),
               ("run/pipeline <= 0.08 on 1M", medians["run"] / medians["pipeline"] <= 0.08),
               ("peak <= 32 MB on 1M", peak / 1024 <= 32)]
    if 10_000_000 in results:
        ratio = results[10_000_000][0]["run"] / medians["run"]
        print(f"run on 10M / run on 1M: {ratio:.2f}")
        checks.append(("10M <= 11 x 1M", ratio <= 11))
checks += [("ordinary run CPU <= about 4 ms", statistics.median(cpu) <= 4.5), ("no CPU at a key wait", after == before)]
for what, met in checks:
    print(f"  {'met   ' if met else 'MISSED'} {what}")
sys.exit(0 if all(met for _, met in checks) else 3)
PY
