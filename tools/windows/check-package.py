#!/usr/bin/env python3
"""Checks the Windows package that `cpack -G ZIP` makes:

    tools/windows/check-package.py PACKAGE.zip [OBJDUMP]

- it holds exactly veldrask.exe, README.txt and LICENSE.txt, at its top;
- both texts end every line with CR LF (no lone LF, no lone CR);
- README.txt tells what a Windows user needs (README_TOPICS);
- veldrask.exe is a 64-bit Windows program that imports only DLLs every
  Windows system has (OBJDUMP, default x86_64-w64-mingw32-objdump, reads its
  import table) and is stripped of its debugging sections.

Prints what it found; exits 1 on the first thing that is wrong.
"""
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ENTRIES = {"veldrask.exe", "README.txt", "LICENSE.txt"}
# Part of Windows itself; nothing here comes with a compiler.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll", "shell32.dll",
               "ws2_32.dll", "bcrypt.dll"}


# What README.txt must tell, each with a phrase that shows it does.
README_TOPICS = [
    ("PowerShell's way of starting it", ".\\veldrask"),
    ("the help's Windows option", "veldrask /?"),
    ("the wait of a double-clicked window", "press a key to close this window"),
    ("the line ends and the byte-order mark it reads", 'a line feed alone (Unix tools'),
    ("nothing to convert first", "There is nothing to convert first."),
    ("a file another program holds open", '70 "Permission denied"'),
    ("the reserved device names", "CON, NUL, AUX, PRN, COM0 to COM9, LPT0 to LPT9"),
    ("the reserved console names", "CONIN$ and CONOUT$"),
    ("the superscript port digits", "superscript 1, 2 or 3"),
    ("the 129-character rule", "at most 129 characters long"),
    ("the short-name relief", "named by its short form"),
    ("the SmartScreen warning", "SmartScreen warning"),
    ("what is left of a paste at the end", "does not run in cmd or PowerShell"),
    ("changing the drive with the folder in cmd", "cd /d C:\\"),
    ("a name file of plain bytes from cmd", "echo sunset> name.txt"),
    ("a name file of plain bytes from PowerShell", "Set-Content -Encoding ascii name.txt sunset"),
]


def fail(message):
    print(f"check-package: {message}")
    sys.exit(1)


def check_crlf(name, data):
    if b"\r\n" not in data:
        fail(f"{name} has no CR LF line ends")
    if re.search(rb"(?<!\r)\n", data) or re.search(rb"\r(?!\n)", data):
        fail(f"{name} has a line end other than CR LF")
    lines = data.count(b"\r\n")
    print(f"{name}: {lines} lines, every one ending in CR LF")


def words(text):
    return " ".join(text.split())


def check_readme(data):
    # Compared word by word, so that refilling a paragraph changes nothing.
    text = words(data.decode("ascii"))
    missing = [topic for topic, phrase in README_TOPICS if words(phrase) not in text]
    if missing:
        fail(f"README.txt does not tell {'; '.join(missing)}")
    print(f"README.txt: tells all {len(README_TOPICS)} topics")


def check_program(path, objdump):
    headers = subprocess.run([objdump, "-p", "-h", str(path)], capture_output=True, text=True, check=True).stdout
    if "file format pei-x86-64" not in headers:
        fail("veldrask.exe is not a 64-bit Windows program")
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    if not dlls:
        fail("veldrask.exe imports no DLL at all: the import table was not read")
    foreign = [dll for dll in dlls if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        fail(f"veldrask.exe needs DLLs that Windows does not have: {', '.join(foreign)}")
    if ".debug_" in headers:
        fail("veldrask.exe still holds debugging sections")
    print(f"veldrask.exe: {path.stat().st_size} bytes, stripped, imports {', '.join(dlls)}")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    package = Path(sys.argv[1])
    objdump = sys.argv[2] if len(sys.argv) == 3 else "x86_64-w64-mingw32-objdump"
    with zipfile.ZipFile(package) as archive:
        names = set(archive.namelist())
        if names != ENTRIES:
            fail(f"{package.name} holds {sorted(names)}, not {sorted(ENTRIES)}")
        print(f"{package.name}: {', '.join(sorted(names))}")
        for text in ("README.txt", "LICENSE.txt"):
            check_crlf(text, archive.read(text))
        check_readme(archive.read("README.txt"))
        with tempfile.TemporaryDirectory() as folder:
            check_program(Path(archive.extract("veldrask.exe", folder)), objdump)
    return 0


if __name__ == "__main__":
    sys.exit(main())
