#!/usr/bin/env python3
"""Shows where a batch conversion's resident memory lies: the program's own
mappings (by the sections each holds), the C library, the loader, the heap,
the stack and the rest, as resident KiB at the moment the program exits,
beside the minimal C program of bench/batch_bench.py.

Each run goes through bench/spawn_smaps.c, which stops the program at its
exit and copies its /proc/PID/smaps. The program is loaded at a random
address, and the kernel maps the cached pages of a whole 64 KiB window
around a page that is read, so what is resident can change from one run to
the next: the figures are the median, the least and the most of RUNS runs.

    bench/layout_bench.py [PATH_TO_VELDRASK] [RUNS]
"""
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import batch_runs

MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) ([0-9a-f]+) \S+ \d+\s*(.*)$")


def sections(program):
    """The program's allocated sections as (address, size, name), and the
    lowest address it is linked at, from readelf (of the binutils that
    linked it)."""
    listing = subprocess.run(["readelf", "-SW", program], check=True, capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        # [Nr] Name Type Address Off Size ES Flg Lk Inf Al
        fields = line.replace("[ ", "[").split()
        if len(fields) < 8 or not fields[0].startswith("[") or "A" not in fields[7] or "T" in fields[7]:
            continue
        found.append((int(fields[3], 16), int(fields[5], 16), fields[1]))
    return found, min(address for address, _, _ in found) & ~0xFFF


def label(perms, start, end, program_sections):
    held = [name for address, size, name in program_sections if address < end and address + max(size, 1) > start]
    if not held:
        return perms
    return f"{perms} {held[0]}" + (f" .. {held[-1]}" if len(held) > 1 else "")


def resident(smaps_text, program, program_sections, lowest):
    """KiB resident by part of the address space, from one smaps copy. The
    program's first mapping is its lowest address, which gives the address
    it was loaded at."""
    parts = collections.Counter()
    name, program_end, bias = None, None, None
    for line in smaps_text.splitlines():
        found = MAPPING.match(line)
        if found:
            start, end = int(found.group(1), 16), int(found.group(2), 16)
            path = found.group(5)
            if path == program:
                if bias is None:
                    bias = start - lowest
                name = "program " + label(found.group(3), start - bias, end - bias, program_sections)
                program_end = end
            elif not path and start == program_end:
                name = "program " + label(found.group(3), start - bias, end - bias, program_sections)
            elif "/libc.so" in path or "/libc-" in path:
                name = "libc"
            elif "/ld-linux" in path or "/ld-" in path:
                name = "loader"
            elif path in ("[heap]", "[stack]"):
                name = path[1:-1]
            else:
                name = "other " + (path or "anonymous")
            continue
        if line.startswith("Rss:") and name is not None:
            parts[name] += int(line.split()[1])
    parts["program, all its own"] = sum(v for k, v in parts.items() if k.startswith("program "))
    parts["total"] = sum(v for k, v in parts.items() if k != "program, all its own")
    return parts


def processor_picked_imports(program, smaps_text):
    """The program's imports that the C library resolves through a selector
    of its own (the processor's best copy, comparison, search): binding one
    at the start runs the library's code for it, which maps the cached pages
    of that code's 64 KiB window. Empty where nm is missing."""
    nm = shutil.which("nm")
    libc = next((line.split()[-1] for line in smaps_text.splitlines()
                 if MAPPING.match(line) and "/libc.so" in line), None)
    if nm is None or libc is None:
        return None
    picked = set()
    for line in subprocess.run([nm, "-D", "--defined-only", libc], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "i":
            picked.add(fields[2].split("@")[0])
    imports = subprocess.run([nm, "-D", "--undefined-only", program], capture_output=True, text=True).stdout
    return sorted({line.split()[-1].split("@")[0] for line in imports.splitlines() if line.strip()} & picked)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/veldrask")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    work = tempfile.mkdtemp(prefix="veldrask-layout-")
    try:
        spawn = batch_runs.compile_c("spawn_smaps.c", work)
        minimal = batch_runs.compile_c("minimal_convert.c", work)
        batch_runs.write_palette(os.path.join(work, "sunset.pal"))
        batch_runs.write_input(work, "sunset")
        for title, path in (("veldrask", program), ("minimal", minimal)):
            program_sections, lowest = sections(path)
            real = os.path.realpath(path)
            seen = []
            for _ in range(runs):
                done = subprocess.run([spawn, "input", path], cwd=work, capture_output=True, text=True)
                if done.returncode != 0 or not done.stdout.endswith("status 0\n"):
                    sys.exit(f"{path}: the run failed: {done.stderr.strip() or done.stdout[-200:]}")
                written = os.path.join(work, "SUNSET.BPA")
                if not os.path.exists(written) or os.path.getsize(written) != 770:
                    sys.exit(f"{path} did not write the 770 bytes of SUNSET.BPA")
                os.unlink(written)
                seen.append(resident(done.stdout, real, program_sections, lowest))
                last_smaps = done.stdout
            print(f"{title}: resident KiB at exit over {runs} runs (median, least, most)")
            names = sorted({k for parts in seen for k in parts}, key=lambda k: (k == "total", k))
            for name in names:
                values = [parts.get(name, 0) for parts in seen]
                print(f"  {name:58} {statistics.median(values):7g} {min(values):6d} {max(values):6d}")
            picked = processor_picked_imports(path, last_smaps)
            if picked is None:
                print("  imports the C library picks a form of at start: not listed (no nm, or no libc mapped)")
            else:
                print(f"  imports the C library picks a form of at start ({len(picked)}): {' '.join(picked)}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
