#!/usr/bin/env python3
"""Writes a ZIP archive again with nothing in it that depends on when, where
or by whom it was made: entries sorted by name, each dated EPOCH (seconds
since 1970, UTC; no earlier than 1980, where ZIP's dates begin), with mode
0755 for folders and programs and 0644 for the rest, no owners and no
extra fields, compressed at level 9.

    reproducible_zip.py ARCHIVE.zip EPOCH
"""
import os
import sys
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    path, epoch = sys.argv[1], int(sys.argv[2])
    with zipfile.ZipFile(path) as archive:
        entries = [(info.filename, info.is_dir(), info.external_attr >> 16, archive.read(info))
                   for info in archive.infolist()]
    date = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, is_dir, mode, data in sorted(entries):
            info = zipfile.ZipInfo(name, date)
            info.create_system = 3  # Unix modes in the upper half of the attributes
            if is_dir:
                info.external_attr = (0o40755 << 16) | 0x10  # and MS-DOS's directory bit
            elif mode & 0o111 or name.lower().endswith(".exe"):
                info.external_attr = 0o100755 << 16
            else:
                info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    os.replace(temporary, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
