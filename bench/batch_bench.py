#!/usr/bin/env python3
"""Times a batch conversion of a 256-colour palette by veldrask beside a
minimal C program that does the same reads and writes.

Runs the two alternately through a small C launcher (bench/spawn_rss.c),
takes the median of the pairwise time ratios, and prints it with the peak
resident memory of each.

    bench/batch_bench.py [PATH_TO_VELDRASK] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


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
            if status != 0:
                sys.exit(f"{argv0} ended with {status}")
            with open(os.path.join(work, "SUNSET.BPA"), "rb") as f:
                assert len(f.read()) == 770
            os.unlink(os.path.join(work, "SUNSET.BPA"))
            return seconds, rss

        ratios, ours, theirs, rss_ours, rss_theirs = [], [], [], [], []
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
            ratios.append(a[0] / b[0])
        print(f"runs: {runs}")
        print(f"veldrask median: {statistics.median(ours) * 1e3:.3f} ms")
        print(f"minimal  median: {statistics.median(theirs) * 1e3:.3f} ms")
        print(f"median ratio veldrask/minimal: {statistics.median(ratios):.3f} (goal <= 1.5)")
        print(f"peak resident memory: veldrask {max(rss_ours) / 1024:.2f} MiB (goal <= 4), "
              f"minimal {max(rss_theirs) / 1024:.2f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
