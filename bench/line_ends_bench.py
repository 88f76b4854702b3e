#!/usr/bin/env python3
"""Times batch conversions of a large palette, stored once with CR LF line
ends and once with line feeds alone, and prints the median of each.

The palette is the 256 entries and then lines of filler that are never read,
up to SIZE_MB megabytes. A CR LF palette is read as far as its 256th entry;
one with line feeds alone is looked through once, to its end, for a carriage
return. With --baseline, another build of the program is timed on the same
files, alternating with this one, so the CR LF figures can be compared. The
runs go as bench/batch_runs.py says; a first round only warms the files'
pages.

    bench/line_ends_bench.py [PATH_TO_VELDRASK] [SIZE_MB] [RUNS] [--baseline PATH]
"""
import argparse
import os
import shutil
import statistics
import tempfile

import batch_runs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?", default="build/veldrask")
    parser.add_argument("size_mb", nargs="?", type=int, default=200)
    parser.add_argument("runs", nargs="?", type=int, default=15)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    programs = {"this": os.path.abspath(args.program)}
    if args.baseline:
        programs["baseline"] = os.path.abspath(args.baseline)
    work = tempfile.mkdtemp(prefix="veldrask-line-ends-")
    try:
        launcher = batch_runs.Launcher(work)
        size = args.size_mb * 1000 * 1000
        batch_runs.write_palette(os.path.join(work, "crlf.pal"), "\r\n", size)
        batch_runs.write_palette(os.path.join(work, "lf.pal"), "\n", size)
        cases = [("crlf", programs), ("lf", {"this": programs["this"]})]
        print(f"palettes of {args.size_mb} MB, {args.runs} runs each, medians:")
        for name, by_program in cases:
            batch_runs.write_input(work, name)
            timed = launcher.alternate(by_program, name.upper() + ".BPA", args.runs, warm_up=1)
            for label, runs in timed.items():
                ms = [run.seconds * 1e3 for run in runs]
                print(f"  {name:4} {label:8} {statistics.median(ms):8.2f} ms"
                      f"  (min {min(ms):.2f}, max {max(ms):.2f})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
