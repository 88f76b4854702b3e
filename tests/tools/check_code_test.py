#!/usr/bin/env python3
"""tools/check_code.py on small planted trees: a function declared in one
folder and defined only in another is found, wherever the definition's
namespace puts it; the platform's entry, defined by every platform, is not.
    check_code_test.py PATH_TO_CHECK_CODE_PY"""
import pathlib
import subprocess
import sys
import tempfile

HEADER = "#pragma once\nnamespace veldrask::host{inner} {{\n{declaration}\n}}\n"
SOURCE = '#include "{header}"\nnamespace veldrask::host{inner} {{\n{definition}\n}}\n'

# (what is planted: {file: text}, the finding expected or None)
CASES = [
    ("declared in host/ansi, defined only in host/posix",
     {"host/ansi/caps.h": HEADER.format(inner="::ansi", declaration="int apply(int value);"),
      "host/posix/terminfo.cc": SOURCE.format(header="host/ansi/caps.h", inner="::ansi",
                                              definition="int apply(int value) { return value; }")},
     "host/ansi declares veldrask::host::ansi::apply, which only host/posix defines"),
    ("the same, defined with its namespace's name from an enclosing one",
     {"host/ansi/caps.h": HEADER.format(inner="::ansi", declaration="int apply(int value);"),
      "host/posix/terminfo.cc": SOURCE.format(header="host/ansi/caps.h", inner="",
                                              definition="int ansi::apply(int value) { return value; }")},
     "host/ansi declares veldrask::host::ansi::apply, which only host/posix defines"),
    ("declared in host, defined by one platform only",
     {"host/rule.h": HEADER.format(inner="", declaration="int rows(\n    int window);"),
      "host/windows/rule.cc": SOURCE.format(header="host/rule.h", inner="",
                                            definition="int rows(int window) { return window; }")},
     "host declares veldrask::host::rows, which only host/windows defines"),
    ("the platform's entry, defined by every platform",
     {"host/platform.h": HEADER.format(inner="", declaration="int start_platform();"),
      "host/posix/platform.cc": SOURCE.format(header="host/platform.h", inner="",
                                              definition="int start_platform() { return 1; }"),
      "host/windows/platform.cc": SOURCE.format(header="host/platform.h", inner="",
                                                definition="int start_platform() { return 2; }")},
     None),
    ("declared and defined in one folder, a member and a local function elsewhere",
     {"host/ansi/caps.h": HEADER.format(inner="::ansi", declaration="int apply(int value);\n"
                                        "struct Caps { int size() const; };"),
      "host/ansi/caps.cc": SOURCE.format(header="host/ansi/caps.h", inner="::ansi",
                                         definition="int apply(int value) { return value; }"),
      "host/posix/caps.cc": SOURCE.format(header="host/ansi/caps.h", inner="::ansi",
                                          definition="int Caps::size() const { return 1; }\n"
                                                     "namespace { int apply(int v) { return v; } }")},
     None),
]


def main():
    check = sys.argv[1]
    failures = 0
    for name, files, expected in CASES:
        with tempfile.TemporaryDirectory() as work:
            src = pathlib.Path(work) / "src"
            for path, text in files.items():
                (src / path).parent.mkdir(parents=True, exist_ok=True)
                (src / path).write_text(text)
            run = subprocess.run([sys.executable, check, str(src)], capture_output=True, text=True)
            found = run.stdout.strip()
            if expected is None:
                ok = run.returncode == 0 and found == ""
            else:
                ok = run.returncode == 1 and len(found.splitlines()) == 1 and found.endswith(expected)
            if not ok:
                failures += 1
                print(f"FAILED {name}: exit {run.returncode}, printed {found!r}, expected {expected!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
