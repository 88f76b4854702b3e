#!/usr/bin/env python3
"""Checks what veldrask.exe holds and how its help reads on Windows:

    tools/windows/check-exe.py PROGRAM.exe VERSION LICENSE [RUNNER...]

- the version information: ProductName VELDRASK, VERSION as file and
  product version (the numbers and the texts), a one-line FileDescription,
  LICENSE's copyright line, OriginalFilename veldrask.exe;
- exactly one manifest, asking for the invoker's rights and naming Windows
  10 and 11 as supported;
- an icon with the 16, 32, 48 and 256 pixel images;
- with RUNNER (such as tools/windows/wine-run.sh), the program run: /?,
  -h and --help print the same help, in the Windows forms, and --version
  prints VERSION, each line ending with CR LF.

The resources are read from the file itself (its sections, the resource
tree, the version block), with nothing beyond Python. Prints what it found;
exits 1 on the first thing that is wrong.
"""
import re
import struct
import subprocess
import sys
from pathlib import Path

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def fail(message):
    print(f"check-exe: {message}")
    sys.exit(1)


def resources(image):
    """{type: [data, ...]} of the program's resource tree."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        fail("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        fail("not a 64-bit program")
    resource_rva = struct.unpack_from("<I", image, optional + 112 + 2 * 8)[0]
    if resource_rva == 0:
        fail("the program has no resources at all")
    table = optional + optional_size
    section_list = [struct.unpack_from("<8sIIII", image, table + 40 * i) for i in range(sections)]

    def offset_of(rva):
        for _, size, address, raw_size, raw in section_list:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        fail(f"address {rva:#x} is in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<12xHH", image, base + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kind_target in entries(0):
        for _, name_target in entries(kind_target & 0x7FFFFFFF):
            for _, language_target in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + language_target)
                start = offset_of(rva)
                found.setdefault(kind, []).append(image[start:start + size])
    return found


def version_block(data):
    """The fixed file information and the StringFileInfo strings."""

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        value = data[value_at:value_at + value_size]
        children = []
        child = (value_at + value_size + 3) & ~3
        while child < at + length:
            children.append(node(child))
            child = (child + children[-1][3] + 3) & ~3
        return key, value, children, length

    key, fixed, children, _ = node(0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        fail("the version resource is not a version block")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, entries, _ in tables:
            for name, value, _, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    numbers = {
        "file": (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
        "product": (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF),
    }
    return numbers, strings


def check_resources(program, version, license_path):
    found = resources(program.read_bytes())
    if len(found.get(RT_VERSION, [])) != 1:
        fail("veldrask.exe has no version resource, or more than one")
    numbers, strings = version_block(found[RT_VERSION][0])
    copyright_line = next((line for line in license_path.read_text().splitlines() if line.startswith("Copyright ")),
                          None)
    expected = {
        "ProductName": "VELDRASK",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": "veldrask.exe",
        "LegalCopyright": copyright_line,
    }
    for name, value in expected.items():
        if strings.get(name) != value:
            fail(f"version information {name} is {strings.get(name)!r}, not {value!r}")
    description = strings.get("FileDescription", "")
    if not description or "\n" in description or len(description) > 100:
        fail(f"FileDescription {description!r} is not one short line")
    wanted = tuple(int(part) for part in version.split(".")) + (0,)
    for which, got in numbers.items():
        if got != wanted:
            fail(f"the {which} version numbers are {got}, not {wanted}")
    print(f"veldrask.exe: version information {', '.join(f'{k} {v!r}' for k, v in sorted(strings.items()))}")

    manifests = found.get(RT_MANIFEST, [])
    if len(manifests) != 1:
        fail(f"veldrask.exe holds {len(manifests)} manifests, not one")
    manifest = manifests[0].decode("utf-8")
    if 'level="asInvoker"' not in manifest or WINDOWS_10_AND_11 not in manifest:
        fail("the manifest does not ask for the invoker's rights on Windows 10 and 11")
    print("veldrask.exe: one manifest, asInvoker, supportedOS Windows 10 and 11")

    groups = found.get(RT_GROUP_ICON, [])
    if len(groups) != 1:
        fail("veldrask.exe has no icon")
    count = struct.unpack_from("<H", groups[0], 4)[0]
    sizes = sorted(groups[0][6 + 14 * i] or 256 for i in range(count))
    if sizes != [16, 32, 48, 256] or len(found.get(RT_ICON, [])) != count:
        fail(f"the icon holds the sizes {sizes}, not 16, 32, 48 and 256")
    print(f"veldrask.exe: an icon of {', '.join(map(str, sizes))} pixels")


def run(runner, program, argument):
    result = subprocess.run(runner + [str(program), argument], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60)
    if result.returncode != 0:
        fail(f"veldrask {argument} ended with {result.returncode}")
    return result.stdout.decode("ascii")


def check_help(runner, program, version):
    help_text = run(runner, program, "/?")
    for argument in ("-h", "--help"):
        if run(runner, program, argument) != help_text:
            fail(f"veldrask {argument} does not print what veldrask /? prints")
    # CR LF line ends, as Notepad and type expect of veldrask /? > help.txt.
    if help_text.count("\n") != help_text.count("\r\n") or help_text.count("\r") != help_text.count("\r\n"):
        fail("the help's lines do not all end with CR LF")
    help_text = help_text.replace("\r\n", "\n")
    for phrase in ("Usage: veldrask\n", "echo NAME| veldrask > log.txt\n", "/?, -h, --help", "README.txt", ".\\veldrask"):
        if phrase not in help_text:
            fail(f"the help lacks {phrase!r}:\n{help_text}")
    for phrase in ("man veldrask", "printf"):
        if phrase in help_text:
            fail(f"the Windows help shows the POSIX form {phrase!r}")
    if run(runner, program, "--version") != f"veldrask {version}\r\n":
        fail("veldrask --version does not print the version on a line of its own ending with CR LF")
    print("veldrask.exe: /?, -h and --help print the help in the Windows forms; --version the version; CR LF line ends")


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    program, version, license_path = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        fail(f"{version!r} is not a version of three numbers")
    check_resources(program, version, license_path)
    if len(sys.argv) > 4:
        check_help(sys.argv[4:], program, version)
    return 0


if __name__ == "__main__":
    sys.exit(main())
