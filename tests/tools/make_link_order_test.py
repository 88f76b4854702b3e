#!/usr/bin/env python3
"""tools/make-link-order.py on a planted link map: the executed addresses
become the lines of the list for the input sections that hold them, by
name where the name is the map's only one, else with the object file or
archive member; discarded sections, padding and empty sections count for
nothing; and how far the listed code reaches is read from a map of a
build with the layout, and not made up for one without it.
    make_link_order_test.py PATH_TO_MAKE_LINK_ORDER_PY"""
import importlib.util
import sys

MAP = """\
Discarded input sections

 .text._Z4deadv
                0x0000000000000000       0x40 lib/libcore.a(dead.cc.o)
 .text._Z4onlyv
                0x0000000000000000       0x10 lib/libcore.a(other.cc.o)

Memory Configuration

Linker script and memory map

.init           0x0000000000010000       0x17
 *(SORT_NONE(.init))
 .init          0x0000000000010000       0x12 /usr/lib/x86_64-linux-gnu/crti.o
.text           0x0000000000010100      0x400
 *(.text._Z4onlyv)
 .text._Z4onlyv
                0x0000000000010100       0x30 lib/libcore.a(only.cc.o)
                0x0000000000010100                only()
 *(SORT_NONE(.fini))
 *fill*         0x0000000000010130       0x10
 .fini          0x0000000000010140        0x4 /usr/lib/x86_64-linux-gnu/crti.o
                0x0000000000010140                _fini
 .fini          0x0000000000010144        0x5 /usr/lib/x86_64-linux-gnu/crtn.o
 *(.text.unlikely .text.*_unlikely .text.unlikely.*)
 .text          0x0000000000010150       0x22 /usr/lib/x86_64-linux-gnu/Scrt1.o
 .text          0x0000000000010180       0x80 /usr/lib/gcc/libgcc_eh.a(unwind-dw2.o)
 .text._ZN12_GLOBAL__N_14stepEv
                0x0000000000010200       0x20 lib/libcore.a(a.cc.o)
 .text._ZN12_GLOBAL__N_14stepEv
                0x0000000000010220       0x20 lib/libcore.a(b.cc.o)
 .text._Z5emptyv
                0x0000000000010240        0x0 lib/libcore.a(b.cc.o)
 .text.startup.main
                0x0000000000010240       0x40 main.cc.o
.fini
 *(SORT_NONE(.fini))
"""

# Without the layout, the exit code has its own output section after .text.
PLAIN_MAP = """\
Linker script and memory map

.init           0x0000000000001000       0x17
 .init          0x0000000000001000       0x12 /usr/lib/x86_64-linux-gnu/crti.o
.text           0x0000000000001020      0x100
 .text          0x0000000000001020       0x22 /usr/lib/x86_64-linux-gnu/Scrt1.o
.fini           0x0000000000001120        0x9
 *(SORT_NONE(.fini))
 .fini          0x0000000000001120        0x4 /usr/lib/x86_64-linux-gnu/crti.o
 .fini          0x0000000000001124        0x5 /usr/lib/x86_64-linux-gnu/crtn.o
"""

# (what runs, the addresses executed, the lines and bytes expected)
CASES = [
    ("a function alone with its name, also when a discarded copy had it",
     {0x10100, 0x1012F}, {"*(.text._Z4onlyv)"}, 0x30),
    ("sections that share a name, by their file or archive member",
     {0x10150, 0x10190, 0x10221},
     {"*Scrt1.o(.text)", "*libgcc_eh.a:unwind-dw2.o(.text)", "*libcore.a:b.cc.o(.text._ZN12_GLOBAL__N_14stepEv)"},
     0x22 + 0x80 + 0x20),
    ("the start-up section of main, by its own name",
     {0x10240}, {"*(.text.startup.main)"}, 0x40),
    ("padding, the exit code, the end of a section and beyond the map: nothing",
     {0x10130, 0x10140, 0x10172, 0x10130 + 0x10000}, set(), 0),
]


def main():
    # Nothing is written beside the tool (its compiled form) by loading it.
    sys.dont_write_bytecode = True
    located = importlib.util.spec_from_file_location("make_link_order", sys.argv[1])
    tool = importlib.util.module_from_spec(located)
    located.loader.exec_module(tool)
    sections = tool.input_sections(MAP)
    failures = 0
    for what, addresses, lines, size in CASES:
        found = tool.lines_for(sections, addresses)
        if found != (lines, size):
            print(f"FAIL: {what}: {found}, expected {(lines, size)}")
            failures += 1
    for what, text, expected in (("with the layout", MAP, 0x10144 + 0x5 - 0x10000),
                                 ("without it", PLAIN_MAP, None)):
        end = tool.listed_end(text)
        if end != expected:
            print(f"FAIL: the listed code's end {what}: {end}, expected {expected}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
