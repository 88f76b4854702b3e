#!/usr/bin/env python3
"""Times a batch conversion of a 256-colour palette by veldrask beside a
minimal C program that does the same reads and writes.

Runs the two alternately (bench/batch_runs.py, through bench/spawn_rss.c),
takes the median of the pairwise time ratios, and prints it with the peak
resident memory and the page faults of each; then the system calls of one
run of each, counted by `strace -c -f` where strace is installed.

    bench/batch_bench.py [PATH_TO_VELDRASK] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import batch_runs

RATIO_GOAL = 1.15
RSS_GOAL_MIB = 1.6
CALLS_GOAL_FACTOR = 2


def verdict(met):
    return "met" if met else "MISSED"


def count_system_calls(argv0, work):
    """The system calls of one run, as (total, [(count, name), ...] most
    frequent first), or a text saying why they were not counted."""
    strace = shutil.which("strace")
    if strace is None:
        return "not measured (strace is not installed)"
    summary = os.path.join(work, "strace.txt")
    with open(os.path.join(work, "input"), "rb") as stdin:
        done = subprocess.run([strace, "-c", "-f", "-o", summary, argv0], cwd=work, stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if os.path.exists(os.path.join(work, "SUNSET.BPA")):
        os.unlink(os.path.join(work, "SUNSET.BPA"))
    if done.returncode != 0 or not os.path.exists(summary):
        reason = done.stderr.decode(errors="replace").strip().splitlines()
        return "not measured (strace failed: " + (reason[-1] if reason else f"status {done.returncode}") + ")"
    total, calls = None, []
    with open(summary) as f:
        for line in f:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] name
            if len(fields) < 5 or not fields[3].isdigit():
                continue
            if fields[-1] == "total":
                total = int(fields[3])
            else:
                calls.append((int(fields[3]), fields[-1]))
    os.unlink(summary)
    if total is None:
        return "not measured (no total in strace's summary)"
    calls.sort(key=lambda c: (-c[0], c[1]))
    return total, calls


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/veldrask")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    work = tempfile.mkdtemp(prefix="veldrask-bench-")
    try:
        launcher = batch_runs.Launcher(work)
        minimal = batch_runs.compile_c("minimal_convert.c", work)
        batch_runs.write_palette(os.path.join(work, "sunset.pal"))
        batch_runs.write_input(work, "sunset")

        timed = launcher.alternate({"veldrask": program, "minimal": minimal}, "SUNSET.BPA", runs)
        ours, theirs = timed["veldrask"], timed["minimal"]
        ratios = [a.seconds / b.seconds for a, b in zip(ours, theirs)]
        ratio = statistics.median(ratios)
        # How far the pairs spread on a busy machine: the middle half of them.
        low, _, high = statistics.quantiles(ratios, n=4)
        peak = max(r.rss_kib for r in ours) / 1024
        print(f"runs: {runs}")
        for name, timed_runs in (("veldrask", ours), ("minimal ", theirs)):
            print(f"{name} median: {statistics.median(r.seconds for r in timed_runs) * 1e3:.3f} ms")
        print(f"median ratio veldrask/minimal: {ratio:.3f} (goal <= {RATIO_GOAL}: {verdict(ratio <= RATIO_GOAL)}), "
              f"middle half of the pairs {low:.3f} to {high:.3f}")
        print(f"peak resident memory: veldrask {peak:.2f} MiB (goal <= {RSS_GOAL_MIB}: "
              f"{verdict(peak <= RSS_GOAL_MIB)}), minimal {max(r.rss_kib for r in theirs) / 1024:.2f} MiB")
        for name, timed_runs in (("veldrask", ours), ("minimal ", theirs)):
            minor = statistics.median(r.minor_faults for r in timed_runs)
            major = statistics.median(r.major_faults for r in timed_runs)
            print(f"page faults {name}: {minor:g} minor, {major:g} major (median per run)")
        counted = [count_system_calls(p, work) for p in (program, minimal)]
        for name, result in zip(("veldrask", "minimal "), counted):
            if isinstance(result, str):
                print(f"system calls {name}: {result}")
            else:
                top = ", ".join(f"{n} {c}" for n, c in result[1][:6])
                print(f"system calls {name}: {result[0]} ({top})")
        if not any(isinstance(r, str) for r in counted):
            limit = CALLS_GOAL_FACTOR * counted[1][0]
            print(f"system calls veldrask/minimal: {counted[0][0] / counted[1][0]:.2f} "
                  f"(goal <= {CALLS_GOAL_FACTOR}: {verdict(counted[0][0] <= limit)})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
