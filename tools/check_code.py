#!/usr/bin/env python3
"""Checks the shape of src/ that the compiler does not:

  - the folders form layers: a folder includes only from itself and the
    folders below it, so the include graph between folders has no cycle;
  - only src/host/ includes platform headers, and of the host, only its
    platform parts (ansi, posix, windows) do;
  - a function declared in one folder is defined there (or inline in its
    header), never only in another folder: a folder then needs no code of
    another at link time that its includes do not show. The one exception is
    the platform's entry: a function of host/ that every platform part
    (posix, windows) defines;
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
# The parts that each implement the host's neutral interfaces.
PLATFORMS = {"host/posix", "host/windows"}


def part_of(path, src):
    relative = path.relative_to(src).parts
    if relative[0] == "host" and len(relative) > 2:
        return "host/" + relative[1]
    return relative[0]


def layer_findings(path, src, text):
    findings = []
    part = part_of(path, src)
    platform_part = part in HOST_ALLOWED and part != "host"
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


def without_comments_and_strings(text):
    code = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    code = re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', lambda m: " " * len(m.group(0)), code)
    return re.sub(r"^\s*#[^\n]*", "", code, flags=re.M)


NAMESPACE = re.compile(r"\bnamespace\s*([\w:]*)\s*$")
# A function's name and its parameter list's opening, at the end of what
# comes before a ';' or '{': "std::string name(int a, int b) const".
FUNCTION_HEAD = re.compile(r"(?:^|[\s*&>])((?:\w+::)*~?\w+)\s*\((?:[^()]|\([^()]*\))*\)[\s\w&]*(?:->[^;{]*)?$")
NOT_FUNCTIONS = ("using ", "typedef ", "return ", "friend ", "static_assert", "#")


def namespace_functions(text):
    """Functions at namespace scope: (qualified name, has a body) for each
    declaration ending in ';' and each definition opening a '{'."""
    code = without_comments_and_strings(text)
    found = []
    scopes = []  # one per open brace: a namespace's name, or None for any other block
    statement_start = 0
    for index, char in enumerate(code):
        if char not in ";{}":
            continue
        statement = " ".join(code[statement_start:index].split())
        statement_start = index + 1
        at_namespace_scope = all(scope is not None for scope in scopes)
        if char == "}":
            if scopes:
                scopes.pop()
            continue
        if char == "{":
            match = NAMESPACE.search(statement)
            if match and at_namespace_scope:
                scopes.append(match.group(1) or "(anonymous)")
                continue
            scopes.append(None)
        if not at_namespace_scope or statement.startswith(NOT_FUNCTIONS) or "=" in statement.split("(")[0]:
            continue
        head = FUNCTION_HEAD.search(statement)
        if not head or head.group(1).split("::")[-1] in ("if", "for", "while", "switch", "catch", "operator"):
            continue
        if not re.match(r"[\w:<>,*&\s~]+\(", statement) or statement.startswith(("class ", "struct ", "enum ")):
            continue
        namespaces = [part for scope in scopes if scope for part in scope.split("::")]
        found.append(("::".join(namespaces), head.group(1), char == "{"))
    return found


def matches(declared, namespaces, name):
    """Whether a definition of `name` (perhaps qualified) written inside
    `namespaces` defines the function declared as `declared`."""
    if "::" not in name:
        return declared == f"{namespaces}::{name}" if namespaces else declared == name
    outer = declared[: -len(name)].rstrip(":")
    return declared.endswith("::" + name) and (namespaces + "::").startswith(outer + "::")


def definition_findings(files):
    """`files`: (path, part, text). A function declared in one part's header
    and defined only in other parts."""
    declarations = []
    definitions = []
    for path, part, text in files:
        for namespaces, name, has_body in namespace_functions(text):
            if has_body:
                definitions.append((part, namespaces, name))
            elif path.suffix == ".h" and "::" not in name and "(anonymous)" not in namespaces:
                declarations.append((path, part, f"{namespaces}::{name}" if namespaces else name))
    findings = []
    seen = set()
    for path, part, declared in declarations:
        if (part, declared) in seen:
            continue
        seen.add((part, declared))
        defined_in = {where for where, namespaces, name in definitions if matches(declared, namespaces, name)}
        if not defined_in or part in defined_in:
            continue
        if part == "host" and defined_in == PLATFORMS:
            continue  # the platform's entry
        others = ", ".join(sorted(defined_in))
        findings.append(f"{path}: {part} declares {declared}, which only {others} defines")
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
    files = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        text = path.read_text(encoding="utf-8")
        findings += layer_findings(path, src, text)
        findings += function_findings(path, text)
        files.append((path, part_of(path, src), text))
    findings += definition_findings(files)
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
