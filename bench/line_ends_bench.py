#!/usr/bin/env python3
"""Times batch conversions of a large palette, stored once with CR LF line
ends and once with line feeds alone, and prints the median of each.

The palette is the 256 entries and then lines of filler that are never read,
up to SIZE_MB megabytes. A CR LF palette is read as far as its 256th entry;
one with line feeds alone is looked through once, to its end, for a carriage
return. With --baseline, another build of the program is timed on the same
files, alternating with this one, so the CR LF figures can be compared.

    bench/line_ends_bench.py [PATH_TO_VELDRASK] [SIZE_MB] [RUNS] [--baseline PATH]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def make_palette(path, line_end, size):
    lines = ["JASC-PAL", "0100", "256"] + [f"{k} {(k * 7) % 256} {255 - k}" for k in range(256)]
    head = (line_end.join(lines) + line_end).encode()
    filler = ("0 0 0" + line_end).encode() * 65536
    with open(path, "wb") as f:
        f.write(head)
        written = len(head)
        while written < size:
            chunk = filler[: size - written]
            f.write(chunk)
            written += len(chunk)


def run_once(program, work, name):
    start = time.perf_counter()
    with open(os.path.join(work, "input"), "rb") as stdin:
        status = subprocess.call([program], cwd=work, stdin=stdin, stdout=subprocess.DEVNULL)
    took = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{program} ended with {status} on {name}")
    os.unlink(os.path.join(work, name.upper() + ".BPA"))
    return took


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
        size = args.size_mb * 1000 * 1000
        make_palette(os.path.join(work, "crlf.pal"), "\r\n", size)
        make_palette(os.path.join(work, "lf.pal"), "\n", size)
        cases = [("crlf", programs), ("lf", {"this": programs["this"]})]
        print(f"palettes of {args.size_mb} MB, {args.runs} runs each, medians:")
        for name, by_program in cases:
            with open(os.path.join(work, "input"), "wb") as f:
                f.write(name.encode() + b"\r")
            times = {label: [] for label in by_program}
            labels = list(by_program)
            for i in range(args.runs + 1):
                # Alternate which one goes first; the first round only warms
                # the file's pages.
                for label in labels if i % 2 == 0 else reversed(labels):
                    took = run_once(by_program[label], work, name)
                    if i > 0:
                        times[label].append(took)
            for label in labels:
                ms = [t * 1e3 for t in times[label]]
                print(f"  {name:4} {label:8} {statistics.median(ms):8.2f} ms"
                      f"  (min {min(ms):.2f}, max {max(ms):.2f})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
