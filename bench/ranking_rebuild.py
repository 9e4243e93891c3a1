"""The rounds, figures and checks of bench/ranking_rebuild.sh (see its head):
run by it as `ranking_rebuild.py ROOT WORK` once the programs are built."""
import hashlib, os, re, shutil, signal, statistics, subprocess, sys, time

root, work = sys.argv[1], sys.argv[2]
sizes = [int(s) for s in os.environ.get("MVZ_BENCH_SIZES", "1000000 10000000").split()]
rounds = int(os.environ.get("MVZ_BENCH_ROUNDS") or 15)
big_rounds = int(os.environ.get("MVZ_BENCH_BIG_ROUNDS") or min(rounds, 9))
settle = float(os.environ.get("MVZ_BENCH_SETTLE") or 0.3)
stamped = os.environ.get("MVZ_BENCH_PHASES", "1") != "0"
build = os.path.join(root, "build")
program = os.environ.get("MVZ_BENCH_PROGRAM") or os.path.join(build, "mvz")
shared_program = os.environ.get("MVZ_BENCH_SHARED_PROGRAM") or os.path.join(build, "bench", "mvz_shared_runtime")
baseline = os.environ.get("MVZ_BENCH_BASELINE")
floor = os.path.join(build, "bench", "mvz_durable_floor")
make_files = os.path.join(build, "bench", "mvz_make_data_files")
scripts = {0: os.path.join(root, "test", "scripts", "zero-score-run.txt"),
           114: os.path.join(root, "test", "scripts", "full-run.txt")}
script = scripts[114]
cpus = sorted(os.sched_getaffinity(0))
# The floor's threads: one per CPU but the one its writer needs (its head).
floor_env = dict(os.environ, T=str(max(1, len(cpus) - 1)))
names = ("MVZ.DAD", "MVZ.SAI")
# The same ranking made by standard tools from the register: the first word
# of every line but the last, highest first, each line its position (two
# characters at least), a space, the total and CR LF; written, flushed and
# renamed over MVZ.SAI.
pipeline = ["sh", "-c", "head -n -1 MVZ.DAD | cut -d' ' -f1 | LC_ALL=C sort -rn | "
            "awk '{ printf \"%2d %d\\r\\n\", NR, $1 }' > MVZ.SAI.new && sync MVZ.SAI.new && "
            "mv MVZ.SAI.new MVZ.SAI && sync ."]


def load():
    with open("/proc/loadavg") as figures:
        return " ".join(figures.read().split()[:3])


def spread(values, scale=1.0, digits=3):
    """median (min to max) of `values`."""
    return (f"{statistics.median(values) * scale:.{digits}f} "
            f"({min(values) * scale:.{digits}f} to {max(values) * scale:.{digits}f})")


def pristine(candidates):
    folder = os.path.join(work, f"pristine-{candidates}")
    os.makedirs(folder)
    subprocess.run([make_files, str(candidates)], cwd=folder, check=True)
    return folder


def fresh_copy(source):
    """A new folder holding copies of the data files, on the disk and let
    settle: whichever program runs next should not pay for the copy."""
    folder = os.path.join(work, "run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in names:
        shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
    os.sync()
    time.sleep(settle)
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


def peak_kb(folder, keys):
    """The run's peak resident memory, through /usr/bin/time, which is small
    itself (a child of this Python process would count Python's memory)."""
    report = os.path.join(work, "peak.txt")
    timed(["/usr/bin/time", "-f", "%M", "-o", report, program], folder, keys)
    with open(report) as figures:
        return int(figures.read().split()[-1])


def task_clock_ms(command, folder, keys):
    """CPU time of one whole run: task-clock from perf stat where there is
    perf, otherwise the child's getrusage."""
    report = os.path.join(work, "cpu.txt")
    if shutil.which("perf"):
        timed(["perf", "stat", "-x,", "-e", "task-clock", "-o", report] + command, folder, keys)
        with open(report) as figures:
            line = next(l for l in figures if "task-clock" in l)
        return float(line.split(",")[0])
    os.chdir(folder)
    with open(keys or os.devnull, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
    os.chdir(work)
    return (usage.ru_utime + usage.ru_stime) * 1e3


def lines_of(path):
    with open(path, "rb") as data:
        return sum(block.count(b"\n") for block in iter(lambda: data.read(1 << 20), b""))


def digest(path):
    hashed = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            hashed.update(block)
    return hashed.hexdigest()


# The phases of one run, from its system calls on the data files as strace
# stamps them (only the calls traced stop the program: --seccomp-bpf).
TRACED = ("execve,openat,write,pread64,pwrite64,fsync,fdatasync,fallocate,fadvise64,sync_file_range,"
          "renameat,renameat2,linkat,munmap,exit_group")
CALL = re.compile(r"^(\d+)\s+([\d.]+)\s+(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*?)(?:<unfinished \.\.\.>)?$")
DURATION = re.compile(r"<([\d.]+)>\s*$")
FILE = re.compile(r"^\(?\d+<([^>]*)>")


def phases_of(trace_path, folder):
    """Each kind of call (a call and the file it was on), in bursts of calls
    no more than 10 ms apart: first start, last end, how many; in ms from
    the exec."""
    pending, events, start, exited = {}, [], None, None
    with open(trace_path) as trace:
        for line in trace:
            if "+++ exited" in line:
                exited = float(line.split()[1])
                continue
            match = CALL.match(line.rstrip("\n"))
            if not match:
                continue
            pid, stamp, resumed, name, rest = match.groups()
            stamp = float(stamp)
            if line.rstrip().endswith("<unfinished ...>"):
                pending[pid] = (stamp, name, rest)
                continue
            if resumed:
                began, name, first = pending.pop(pid, (stamp, resumed, ""))
                rest = first + rest
            else:
                began = stamp
            # The time a call took is counted from its start.
            took = DURATION.search(line)
            end = began + (float(took.group(1)) if took else 0.0)
            if name == "execve" and start is None:
                start = began
            target = FILE.match(rest)
            path = target.group(1) if target else ""
            if name in ("execve", "exit_group"):
                what = name
            elif name == "munmap":
                size = re.match(r"0x[0-9a-f]+, (\d+)", rest)
                if not size or int(size.group(1)) < (1 << 20):
                    continue
                what = f"munmap of {int(size.group(1)) >> 10} KiB"
            elif path.startswith(folder):
                # The new ranking is unnamed (shown as "#inode (deleted)") or
                # under a fresh name of MVZ.SAI's.
                base = os.path.relpath(path, folder)
                new = base.startswith("#") or base.startswith("MVZ.SAI.")
                what = f"{name} {'new ranking' if new else base}"
            else:
                continue
            events.append((what, began, end))
    if start is None:
        return []
    bursts = {}
    for what, began, end in events:
        runs = bursts.setdefault(what, [])
        if runs and began - runs[-1][1] <= 0.010:
            runs[-1][1] = max(runs[-1][1], end)
            runs[-1][2] += 1
        else:
            runs.append([began, end, 1])
    table = sorted((b, e, n, what) for what, runs in bursts.items() for b, e, n in runs)
    if exited is not None:
        table.append((exited, exited, 1, "the process gone"))
    return [(what, (b - start) * 1e3, (e - start) * 1e3, n) for b, e, n, what in table]


def print_phases(candidates, source):
    if not shutil.which("strace"):
        print("  (no strace: no phases)")
        return
    folder = fresh_copy(source)
    trace = os.path.join(work, "trace.txt")
    timed(["strace", "-f", "--seccomp-bpf", "-ttt", "-T", "-y", "-e", f"trace={TRACED}", "-o", trace, program],
          folder, scripts[0])
    print(f"  phases of one run, score 0, {candidates:,} candidates (strace stamps, ms from the exec; "
          f"calls on the data files):")
    for what, began, ended, count in phases_of(trace, os.path.realpath(folder)):
        print(f"    {began:9.2f} {ended:9.2f}  {what}{f' x{count}' if count > 1 else ''}")
    folder = fresh_copy(source)
    stamps = os.path.join(work, "floor-phases.txt")
    timed([floor], folder, None, dict(floor_env, MVZ_PHASES=stamps))
    with open(stamps) as lines:
        moments = [(name, int(ns)) for name, ns in (line.split() for line in lines)]
    begun = moments[0][1]
    print("  the floor's own stamps, ms from its start: " +
          ", ".join(f"{name} {(ns - begun) / 1e6:.2f}" for name, ns in moments[1:]))


print(f"CPUs {','.join(map(str, cpus))} ({len(cpus)}); load {load()} at the start", flush=True)
results, run_times = {}, {}
for candidates in sizes:
    source = pristine(candidates)
    register_lines = lines_of(os.path.join(source, "MVZ.DAD"))
    count = rounds if candidates < 10_000_000 else big_rounds
    for score, keys in scripts.items():
        times, ratios, against_baseline = {"run": [], "floor": [], "baseline": []}, [], []
        first_mover = {"run": [], "floor": [], "baseline": []}
        expected = None  # the register's and the ranking's digests after the first run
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
                if what != "run":
                    continue
                register = os.path.join(folder, "MVZ.DAD")
                ranking = os.path.join(folder, "MVZ.SAI")
                if expected is None:
                    if lines_of(register) != register_lines + 2:
                        sys.exit("the run did not add its two register lines")
                    made = digest(ranking)
                    # The run's ranking, byte for byte what the tools make of its register.
                    timed(pipeline, folder)
                    expected = (digest(register), digest(ranking))
                    if expected[1] != made:
                        sys.exit(f"score {score}: the run's ranking is not the tools' ranking of its register")
                elif (digest(register), digest(ranking)) != expected:
                    sys.exit(f"score {score}, round {round_number + 1}: the files differ from the first round's")
            ratios.append(pair["run"] / pair["floor"])
            first_mover[turns[first][0]].append(ratios[-1])
            if baseline:
                against_baseline.append((pair["baseline"] / pair["floor"], pair["run"] / pair["baseline"]))
        peak = peak_kb(fresh_copy(source), keys)
        results[(candidates, score)] = (statistics.median(ratios), count, peak)
        run_times[(candidates, score)] = times
        print(f"{candidates:>10,} candidates ({register_lines:,} register lines), score {score:>3}, {count} rounds, "
              f"load {load()}:\n"
              f"    run/floor {spread(ratios)}; run {spread(times['run'], 1e3, 1)} ms, "
              f"floor {spread(times['floor'], 1e3, 1)} ms; peak {peak / 1024:.1f} MB", flush=True)
        by_first = [f"{what} first {statistics.median(values):.3f} ({len(values)})"
                    for what, values in first_mover.items() if values]
        print(f"    run/floor by who went first: {', '.join(by_first)}; ranking the tools' in every round",
              flush=True)
        if baseline:
            print(f"    baseline/floor {statistics.median(b for b, _ in against_baseline):.3f}, "
                  f"run/baseline {spread([r for _, r in against_baseline])}", flush=True)
    tools = statistics.median(timed(pipeline, fresh_copy(source)) for _ in range(min(count, 3)))
    worst_run = max(statistics.median(times["run"]) for times in [run_times[(candidates, s)] for s in scripts])
    print(f"{candidates:>10,} candidates: the tools' pipeline {tools * 1e3:8.1f} ms, "
          f"the slower run / pipeline {worst_run / tools:.4f}", flush=True)
    if stamped:
        print_phases(candidates, source)
    if candidates != sizes[0]:
        shutil.rmtree(source)


# CPU while the program waits for a key, and whether every thread sleeps.
def threads_of(pid):
    states = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/stat") as stat:
            states.append(stat.read().rsplit(")", 1)[1].split()[0])
    return states


def ticks_of(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def key_wait(source, keys_before):
    """Ticks of CPU in 5 s, the threads and whether all slept, for the
    program left waiting for its next key after `keys_before` lines."""
    folder = fresh_copy(source)
    reading, writing = os.pipe()
    os.chdir(folder)
    # Its input is closed after the signal: what it says of that is no figure.
    child = subprocess.Popen([program], stdin=reading, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chdir(work)
    os.close(reading)
    with open(script, "rb") as keys:
        os.write(writing, b"".join(keys.readlines()[:keys_before]))
    # Settled once no tick has been spent for half a second.
    settled, last = time.monotonic(), ticks_of(child.pid)
    while time.monotonic() - settled < 0.5:
        time.sleep(0.1)
        if ticks_of(child.pid) != last:
            settled, last = time.monotonic(), ticks_of(child.pid)
    before, states_before = ticks_of(child.pid), threads_of(child.pid)
    time.sleep(5.0)
    after, states_after = ticks_of(child.pid), threads_of(child.pid)
    child.send_signal(signal.SIGTERM)
    os.close(writing)
    child.wait()
    asleep = all(s == "S" for s in states_before + states_after)
    return after - before, len(states_after), asleep


# An ordinary folder: the CPU of a whole run set against /bin/true's, side
# by side, each in a new folder, and the CPU at a key wait.
source = pristine(100)
cpu, true_cpu, wall = [], [], []
for turn in range(21):
    order = [("run", [shared_program], script), ("true", ["/bin/true"], None)]
    for what, command, keys in order[turn % 2:] + order[:turn % 2]:
        (cpu if what == "run" else true_cpu).append(task_clock_ms(command, fresh_copy(source), keys))
    wall.append(timed([program], fresh_copy(source), script))
ratio = statistics.median(cpu) / statistics.median(true_cpu)
print(f"ordinary folder (starting pair and 100 candidates, a new folder each run, 21 runs each, taking turns), "
      f"load {load()}:\n"
      f"    task-clock of the shared-runtime build {spread(cpu, 1, 2)} ms, /bin/true {spread(true_cpu, 1, 2)} ms: "
      f"{ratio:.2f} times; wall of build/mvz {statistics.median(wall) * 1e3:.2f} ms", flush=True)
waits = [("ordinary folder, opening screen", source, 0)]
if 1_000_000 in sizes:
    # At the name: the pool's threads have been started when the test began.
    waits.append(("1,000,000 candidates, the name asked for", os.path.join(work, "pristine-1000000"), 60))
wait_results = []
for what, folder, keys_before in waits:
    ticks, threads, asleep = key_wait(folder, keys_before)
    wait_results.append((what, ticks, threads, asleep))
    print(f"    waiting for a key ({what}): {ticks} clock ticks of CPU in 5 s, {threads} thread(s), "
          f"{'all asleep' if asleep else 'NOT all asleep'}", flush=True)
print(f"load {load()} at the end")

checks = []
for candidates, limit, least in ((1_000_000, 1.1, 15), (10_000_000, 1.05, 9)):
    for score in scripts:
        if (candidates, score) in results:
            ratio_of, rounds_of, _ = results[(candidates, score)]
            checks.append((f"run/floor <= {limit} on {candidates:,}, score {score} "
                           f"({ratio_of:.3f}, {rounds_of} rounds of at least {least})",
                           ratio_of <= limit and rounds_of >= least))
big = [kb for (candidates, _), (_, _, kb) in results.items() if candidates == max(sizes)]
if big:
    checks.append((f"peak <= 32 MB at {max(sizes):,} ({max(big) / 1024:.1f} MB)", max(big) <= 32 * 1024))
checks.append((f"ordinary run's task-clock <= 2.5 x /bin/true's ({ratio:.2f})", ratio <= 2.5))
for what, ticks, threads, asleep in wait_results:
    checks.append((f"no CPU at a key wait, every thread asleep ({what})", ticks == 0 and asleep))
for what, met in checks:
    print(f"  {'met   ' if met else 'MISSED'} {what}")
sys.exit(0 if all(met for _, met in checks) else 3)
