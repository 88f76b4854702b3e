#!/usr/bin/env python3
"""Writes cmake/batch-link-order.txt: the code sections that a batch
conversion executes, which the link places together in a part of the
program of their own (cmake/layout.cmake).

It runs the program of each build given under valgrind's callgrind on the
batch conversions of bench/batch_runs.py (a new NAME.BPA, then one that
replaces the old file), takes every instruction address executed in the
program itself, and finds the input section that holds each in the link's
map, which the build writes beside the program (veldrask.map, GNU ld's
format). Each section is written as a line of the linker script's input
section syntax: by its name alone where no other input section of that
build has that name, else with the archive member or object file that
holds it. The lines of all the builds are merged and sorted, so that a
refresh shows as a short difference.

    tools/make-link-order.py BUILD_FOLDER... [--output FILE]

The optimiser names the copies of functions it makes (.constprop, .isra,
.part) by build type, so give it a build of each type whose batch runs
matter: the package's RelWithDebInfo and Release, both with gcc. A build
with the layout already applied is as good as one without.
"""
import argparse
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import batch_runs  # noqa: E402

HEADER = """\
# The code sections a batch conversion executes, which the link places
# together ahead of the rest of the program's code (cmake/layout.cmake).
# Made by tools/make-link-order.py from a Release build with gcc; see
# docs/building.md for when and how to refresh it. A line that no longer
# matches a section costs memory only: that code is then loaded with the
# code that a batch run never executes.
"""

SECTION = re.compile(r"^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+))?$")
PLACED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")


def input_sections(map_path):
    """The map's code input sections as (address, size, name, file), for
    the sections that were kept (not the discarded ones listed first)."""
    found = []
    with open(map_path) as f:
        lines = iter(f.read().splitlines())
    for line in lines:
        if line.startswith("Linker script and memory map"):
            break
    pending = None
    for line in lines:
        if pending is not None:
            placed = PLACED.match(line)
            if placed:
                found.append((int(placed.group(1), 16), int(placed.group(2), 16), pending, placed.group(3)))
            pending = None
            continue
        section = SECTION.match(line)
        if not section:
            continue
        if section.group(2) is None:
            pending = section.group(1)
        else:
            found.append((int(section.group(2), 16), int(section.group(3), 16), section.group(1), section.group(4)))
    return sorted(s for s in found if s[1] > 0)


def executed_addresses(program, work):
    """Every instruction address callgrind saw executed in the program,
    relative to its load address, over the batch conversions."""
    batch_runs.write_palette(os.path.join(work, "sunset.pal"))
    batch_runs.write_input(work, "sunset")
    addresses = set()
    for run in ("new", "replaced"):
        out = os.path.join(work, f"callgrind.{run}")
        with open(os.path.join(work, "input"), "rb") as stdin:
            subprocess.run(["valgrind", "--quiet", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no",
                            "--compress-strings=no", f"--callgrind-out-file={out}", program],
                           cwd=work, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        if os.path.getsize(os.path.join(work, "SUNSET.BPA")) != 770:
            sys.exit(f"{program} did not write the 770 bytes of SUNSET.BPA")
        ours = False
        with open(out) as f:
            for line in f:
                if line.startswith("ob="):
                    ours = os.path.realpath(line[3:].strip()) == program
                elif ours and line.startswith("0x"):
                    addresses.add(int(line.split()[0], 16))
    os.unlink(os.path.join(work, "SUNSET.BPA"))
    return addresses


def file_pattern(path):
    """The linker script's pattern for an object file or archive member as
    the map names it: `libx.a(member.o)` or a path to an object file."""
    member = re.match(r"^(.*)\(([^()]+)\)$", path)
    if member:
        return f"*{os.path.basename(member.group(1))}:{member.group(2)}"
    return "*" + os.path.basename(path)


def executed_sections(build):
    """The lines for the sections that the batch runs of one build execute,
    and how many bytes those sections hold."""
    program = os.path.realpath(os.path.join(build, "veldrask"))
    map_path = os.path.join(build, "veldrask.map")
    if not os.path.exists(map_path):
        sys.exit(f"{map_path} is missing: the build writes it only where the layout is on (cmake/layout.cmake)")
    sections = input_sections(map_path)
    starts = [s[0] for s in sections]
    names = {}
    for _, _, name, _ in sections:
        names[name] = names.get(name, 0) + 1
    work = tempfile.mkdtemp(prefix="veldrask-link-order-")
    try:
        addresses = executed_addresses(program, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    hot = set()
    for address in addresses:
        i = bisect.bisect_right(starts, address) - 1
        if i >= 0 and address < sections[i][0] + sections[i][1]:
            hot.add(i)
    entries = set()
    for i in hot:
        _, _, name, path = sections[i]
        entries.add(f"*({name})" if names[name] == 1 else f"{file_pattern(path)}({name})")
    return entries, sum(sections[i][1] for i in hot)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--output", default=os.path.join(ROOT, "cmake", "batch-link-order.txt"))
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed (Debian's valgrind)")
    entries = set()
    for build in args.builds:
        executed, size = executed_sections(build)
        print(f"{build}: {len(executed)} sections executed, {size} bytes")
        entries |= executed
    with open(args.output, "w") as f:
        f.write(HEADER)
        for entry in sorted(entries):
            f.write(entry + "\n")
    print(f"{args.output}: {len(entries)} lines")


if __name__ == "__main__":
    main()
