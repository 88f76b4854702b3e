#!/usr/bin/env python3
"""Checks the shape of src/ that the compiler does not:

  - the folders form layers: a folder includes only from itself and the
    folders below it, so the include graph between folders has no cycle;
  - only src/host/ includes platform headers, and of the host, only its
    platform parts (ansi, posix, windows) do;
  - no function is longer than 60 lines.

Prints each finding and exits non-zero when there is one.
    tools/check_code.py [SRC_DIR]
"""
import pathlib
import re
import sys

# Bottom to top. A folder may include from the folders before it.
LAYERS = ["error", "host", "text", "files", "console", "editor", "input", "palette", "termination", "main"]
# Inside the host: the neutral interfaces at the bottom, the platforms above.
HOST_PARTS = ["host", "host/ansi", "host/posix", "host/windows"]
HOST_ALLOWED = {
    "host": {"host"},
    "host/ansi": {"host", "host/ansi"},
    "host/posix": {"host", "host/ansi", "host/posix"},
    "host/windows": {"host", "host/windows"},
}
PLATFORM_HEADERS = re.compile(
    r"#\s*include\s*<(termios\.h|unistd\.h|fcntl\.h|poll\.h|sys/[a-z_]+\.h|windows\.h|io\.h|conio\.h|term\.h|"
    r"curses\.h|signal\.h|dirent\.h|langinfo\.h|iconv\.h|pty\.h)>")
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([a-z_]+(?:/[a-z_]+)*)/[a-z_0-9]+\.h"')
MAX_FUNCTION_LINES = 60


def part_of(path, src):
    relative = path.relative_to(src).parts
    if relative[0] == "host" and len(relative) > 2:
        return "host/" + relative[1]
    return relative[0]


def layer_findings(path, src, text):
    findings = []
    part = part_of(path, src)
    platform_part = part in ("host/ansi", "host/posix", "host/windows")
    for number, line in enumerate(text.splitlines(), 1):
        if PLATFORM_HEADERS.search(line) and not platform_part:
            findings.append(f"{path}:{number}: platform header outside the host's platform parts: {line.strip()}")
        match = PROJECT_INCLUDE.search(line)
        if not match:
            continue
        target = match.group(1)
        if part.startswith("host"):
            if target not in HOST_ALLOWED[part]:
                findings.append(f"{path}:{number}: {part} may not include from {target}")
            continue
        if target.startswith("host"):
            if target != "host":
                findings.append(f"{path}:{number}: {part} includes the host's platform part {target}")
            target = "host"
        if target not in LAYERS:
            findings.append(f"{path}:{number}: include from an unknown folder {target}")
        elif LAYERS.index(target) > LAYERS.index(part):
            findings.append(f"{path}:{number}: {part} includes from {target}, a layer above it")
    return findings


def function_findings(path, text):
    """Top-level brace blocks that follow a ')' (a function body), measured
    from the line of their opening brace to that of the closing one."""
    findings = []
    code = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    code = re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', lambda m: " " * len(m.group(0)), code)
    depth_stack = []
    for index, char in enumerate(code):
        if char == "{":
            before = code[:index].rstrip()
            is_function = bool(re.search(r"\)\s*(const|override|noexcept|final|\s)*$", before)) or before.endswith("->")
            depth_stack.append((index, is_function))
        elif char == "}" and depth_stack:
            start, is_function = depth_stack.pop()
            if is_function and not any(f for _, f in depth_stack):
                lines = code.count("\n", start, index) + 1
                if lines > MAX_FUNCTION_LINES:
                    line = code.count("\n", 0, start) + 1
                    findings.append(f"{path}:{line}: function of {lines} lines (at most {MAX_FUNCTION_LINES})")
    return findings


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    findings = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        text = path.read_text(encoding="utf-8")
        findings += layer_findings(path, src, text)
        findings += function_findings(path, text)
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
