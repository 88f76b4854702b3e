#!/usr/bin/env python3
"""Times a batch conversion of a 256-colour palette by veldrask beside a
minimal C program that does the same reads and writes.

Runs the two alternately, takes the median of the pairwise time ratios, and
prints it with the peak resident memory of each.

    bench/batch_bench.py [PATH_TO_VELDRASK] [RUNS]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(argv, cwd):
    """Runs one conversion; returns (seconds, peak RSS in KiB)."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        read_end, write_end = os.pipe()
        os.write(write_end, b"sunset\r")
        os.close(write_end)
        os.dup2(read_end, 0)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed with {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_maxrss


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/veldrask")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    work = tempfile.mkdtemp(prefix="veldrask-bench-")
    try:
        minimal = os.path.join(work, "minimal_convert")
        cc = shutil.which("cc") or shutil.which("gcc") or "cc"
        subprocess.check_call([cc, "-O2", "-o", minimal, os.path.join(HERE, "minimal_convert.c")])
        lines = ["JASC-PAL", "0100", "256"] + [f"{k} {255 - k} {k // 2}" for k in range(256)]
        with open(os.path.join(work, "sunset.pal"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())
        ratios, ours, theirs = [], [], []
        peak_ours = peak_theirs = 0
        for i in range(runs):
            # Alternate which one goes first, so neither always gets warm caches.
            order = [(program, True), (minimal, False)]
            if i % 2:
                order.reverse()
            times = {}
            for argv0, is_ours in order:
                seconds, rss = run([argv0], work)
                times[is_ours] = seconds
                if is_ours:
                    peak_ours = max(peak_ours, rss)
                else:
                    peak_theirs = max(peak_theirs, rss)
            ours.append(times[True])
            theirs.append(times[False])
            ratios.append(times[True] / times[False])
            with open(os.path.join(work, "SUNSET.BPA"), "rb") as f:
                assert len(f.read()) == 770
        print(f"runs: {runs}")
        print(f"veldrask median: {statistics.median(ours) * 1e3:.3f} ms")
        print(f"minimal  median: {statistics.median(theirs) * 1e3:.3f} ms")
        print(f"median ratio veldrask/minimal: {statistics.median(ratios):.3f} (goal <= 1.5)")
        print(f"peak resident memory: veldrask {peak_ours / 1024:.2f} MiB (goal <= 4), "
              f"minimal {peak_theirs / 1024:.2f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
