#!/usr/bin/env python3
"""Times a batch conversion of a 256-colour palette by veldrask beside a
minimal C program that does the same reads and writes.

Runs the two alternately through a small C launcher (bench/spawn_rss.c),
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

HERE = os.path.dirname(os.path.abspath(__file__))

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
        cc = shutil.which("cc") or shutil.which("gcc") or "cc"
        minimal = os.path.join(work, "minimal_convert")
        launcher = os.path.join(work, "spawn_rss")
        subprocess.check_call([cc, "-O2", "-o", minimal, os.path.join(HERE, "minimal_convert.c")])
        subprocess.check_call([cc, "-O2", "-o", launcher, os.path.join(HERE, "spawn_rss.c")])
        lines = ["JASC-PAL", "0100", "256"] + [f"{k} {255 - k} {k // 2}" for k in range(256)]
        with open(os.path.join(work, "sunset.pal"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())
        with open(os.path.join(work, "input"), "wb") as f:
            f.write(b"sunset\r")

        def run(argv0):
            out = subprocess.check_output([launcher, "input", argv0], cwd=work).split()
            seconds, rss, status = float(out[0]), int(out[1]), int(out[2])
            faults = (int(out[3]), int(out[4]))
            if status != 0:
                sys.exit(f"{argv0} ended with {status}")
            with open(os.path.join(work, "SUNSET.BPA"), "rb") as f:
                assert len(f.read()) == 770
            os.unlink(os.path.join(work, "SUNSET.BPA"))
            return seconds, rss, faults

        ratios, ours, theirs, rss_ours, rss_theirs = [], [], [], [], []
        faults_ours, faults_theirs = [], []
        for i in range(runs):
            # Alternate which one goes first, so neither always runs warmer.
            if i % 2:
                b = run(minimal)
                a = run(program)
            else:
                a = run(program)
                b = run(minimal)
            ours.append(a[0])
            theirs.append(b[0])
            rss_ours.append(a[1])
            rss_theirs.append(b[1])
            faults_ours.append(a[2])
            faults_theirs.append(b[2])
            ratios.append(a[0] / b[0])
        ratio = statistics.median(ratios)
        # How far the pairs spread on a busy machine: the middle half of them.
        low, _, high = statistics.quantiles(ratios, n=4)
        peak = max(rss_ours) / 1024
        print(f"runs: {runs}")
        print(f"veldrask median: {statistics.median(ours) * 1e3:.3f} ms")
        print(f"minimal  median: {statistics.median(theirs) * 1e3:.3f} ms")
        print(f"median ratio veldrask/minimal: {ratio:.3f} (goal <= {RATIO_GOAL}: {verdict(ratio <= RATIO_GOAL)}), "
              f"middle half of the pairs {low:.3f} to {high:.3f}")
        print(f"peak resident memory: veldrask {peak:.2f} MiB (goal <= {RSS_GOAL_MIB}: "
              f"{verdict(peak <= RSS_GOAL_MIB)}), minimal {max(rss_theirs) / 1024:.2f} MiB")
        for name, faults in (("veldrask", faults_ours), ("minimal ", faults_theirs)):
            minor = statistics.median(f[0] for f in faults)
            major = statistics.median(f[1] for f in faults)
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
