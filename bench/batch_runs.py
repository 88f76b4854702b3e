"""Batch runs of the program, as the benchmarks time them.

Every run goes through the small C launcher bench/spawn_rss.c, in a working
folder of the caller's, with standard input from the folder's file `input`
and standard output to /dev/null. A run must end with status 0 and leave
the 770-byte binary palette it was asked for, which is then removed so that
the next run makes it anew. Runs of several programs alternate their order
from one round to the next, so that none always runs warmer.
"""
import collections
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

Run = collections.namedtuple("Run", "seconds rss_kib minor_faults major_faults")


def compile_c(source, work):
    """Compiles bench/SOURCE at -O2 into `work`; gives the program's path."""
    cc = shutil.which("cc") or shutil.which("gcc") or "cc"
    program = os.path.join(work, os.path.splitext(source)[0])
    subprocess.check_call([cc, "-O2", "-o", program, os.path.join(HERE, source)])
    return program


def write_palette(path, line_end="\r\n", size=0):
    """A palette of 256 entries with `line_end` after each line, followed by
    lines of filler that are never read up to `size` bytes."""
    lines = ["JASC-PAL", "0100", "256"] + [f"{k} {255 - k} {k // 2}" for k in range(256)]
    head = (line_end.join(lines) + line_end).encode()
    filler = ("0 0 0" + line_end).encode() * 65536
    with open(path, "wb") as f:
        f.write(head)
        written = len(head)
        while written < size:
            chunk = filler[: size - written]
            f.write(chunk)
            written += len(chunk)


def write_input(work, name):
    """The name the runs type, ended by a carriage return."""
    with open(os.path.join(work, "input"), "wb") as f:
        f.write(name.encode() + b"\r")


class Launcher:
    def __init__(self, work):
        self.work = work
        self.path = compile_c("spawn_rss.c", work)

    def run(self, program, output):
        """One run of `program`, which must write `output` (NAME.BPA)."""
        fields = subprocess.check_output([self.path, "input", program], cwd=self.work).split()
        status = int(fields[2])
        if status != 0:
            sys.exit(f"{program} ended with {status}")
        written = os.path.join(self.work, output)
        if not os.path.exists(written) or os.path.getsize(written) != 770:
            sys.exit(f"{program} did not write the 770 bytes of {output}")
        os.unlink(written)
        return Run(float(fields[0]), int(fields[1]), int(fields[3]), int(fields[4]))

    def alternate(self, programs, output, rounds, warm_up=0):
        """Runs each of `programs` (label: path) once a round, for `warm_up`
        rounds that are not kept and then `rounds` rounds, the order
        reversed every other round; gives each label's runs in round
        order."""
        labels = list(programs)
        runs = {label: [] for label in labels}
        for i in range(warm_up + rounds):
            for label in labels if i % 2 == 0 else reversed(labels):
                run = self.run(programs[label], output)
                if i >= warm_up:
                    runs[label].append(run)
        return runs
