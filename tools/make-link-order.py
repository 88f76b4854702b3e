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

Each compiler, and each level of optimisation, inlines its own choice of
functions and names the copies it makes (.constprop, .isra, .part) its own
way, so give it a build of each kind whose batch runs matter: the
package's RelWithDebInfo and Release with gcc, and Release with clang. A
build with the layout already applied is as good as one without.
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
# first in the program's code (cmake/layout.cmake). Made by
# tools/make-link-order.py from builds with gcc (RelWithDebInfo, Release)
# and clang (Release); docs/building.md says when and how to refresh it.
# A line that no longer matches a section costs memory only: that code is
# then loaded with the code that a batch run never executes.
"""

SECTION = re.compile(r"^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+))?$")
PLACED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")


def input_sections(map_text):
    """The map's code input sections as (address, size, name, file), for
    the sections that were kept (not the discarded ones listed first)."""
    found = []
    lines = iter(map_text.splitlines())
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


def listed_end(map_text):
    """How far into the code segment the listed sections reach, in bytes, in
    a build with the layout: from the start of .init to the end of the exit
    code that follows them in .text; None without the layout, where the
    exit code has an output section of its own after .text."""
    init = re.search(r"^\.init +0x([0-9a-f]+)", map_text, re.M)
    fini_section = re.search(r"^\.fini\b", map_text, re.M)
    fini = re.search(r"^ \*\(SORT_NONE\(\.fini\)\)\n((?: \*fill\*.*\n| \.fini +0x.*\n| {16}.*\n)+)", map_text, re.M)
    if not (init and fini and fini_section) or fini.start() > fini_section.start():
        return None
    pieces = [line.split() for line in fini.group(1).splitlines() if line.startswith(" .fini ")]
    if not pieces:
        return None
    _, address, size = pieces[-1][:3]
    return int(address, 16) + int(size, 16) - int(init.group(1), 16)


def lines_for(sections, addresses):
    """The lines of the list for the input sections that hold any of
    `addresses`, and how many bytes those sections hold."""
    starts = [s[0] for s in sections]
    names = {}
    for _, _, name, _ in sections:
        names[name] = names.get(name, 0) + 1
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


def executed_sections(build):
    """The lines for the sections that the batch runs of one build execute;
    says how much code that is, and in a build with the layout how many
    64 KiB windows the listed code covers."""
    program = os.path.realpath(os.path.join(build, "veldrask"))
    map_path = os.path.join(build, "veldrask.map")
    if not os.path.exists(map_path):
        sys.exit(f"{map_path} is missing: the build writes it only where the layout is on (cmake/layout.cmake)")
    with open(map_path) as f:
        map_text = f.read()
    work = tempfile.mkdtemp(prefix="veldrask-link-order-")
    try:
        addresses = executed_addresses(program, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    entries, size = lines_for(input_sections(map_text), addresses)
    if not entries:
        sys.exit(f"{build}: no section of {map_path} holds the code that ran: the map is not the program's "
                 f"(build the program again)")
    print(f"{build}: {len(entries)} sections executed, {size} bytes")
    end = listed_end(map_text)
    if end is not None:
        print(f"{build}: the listed code ends {end / 1024:.1f} KiB into the code segment, "
              f"{-(-end // 65536)} windows of 64 KiB")
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--output", default=os.path.join(ROOT, "cmake", "batch-link-order.txt"))
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed (Debian's valgrind)")
    entries = set()
    for build in args.builds:
        entries |= executed_sections(build)
    with open(args.output, "w") as f:
        f.write(HEADER)
        for entry in sorted(entries):
            f.write(entry + "\n")
    print(f"{args.output}: {len(entries)} lines")


if __name__ == "__main__":
    main()
