#!/usr/bin/env bash
# Compares two packages made from the same commit by two builds: they must be
# byte for byte the same, and no file in them may hold the name of any of
# the given folders (the build machine's source and build folders).
#   tools/compare-packages.sh FIRST SECOND [FOLDER...]
# FIRST and SECOND are Debian packages (.deb) or ZIP archives (.zip). On a
# difference, the listings of both are shown side by side.
set -euo pipefail
first=${1:?first package}
second=${2:?second package}
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# list PACKAGE: every entry with its mode, owner, size and time.
list() {
  case $1 in
    *.deb) TZ=UTC dpkg-deb --contents "$1" ;;
    *.zip) python3 - "$1" << 'PY'
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(oct(info.external_attr >> 16), info.create_system, info.file_size, info.CRC, info.date_time, info.filename)
PY
      ;;
  esac
}
# unpack PACKAGE FOLDER
unpack() {
  mkdir -p "$2"
  case $1 in
    *.deb) dpkg-deb --extract "$1" "$2" ;;
    *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$1" "$2" ;;
  esac
}

name=$(basename "$first")
if ! cmp -s "$first" "$second"; then
  echo "compare-packages: $first and $second differ"
  diff <(list "$first") <(list "$second") || true
  unpack "$first" "$work/first"
  unpack "$second" "$work/second"
  diff -r "$work/first" "$work/second" || true
  exit 1
fi
unpack "$first" "$work/first"
for folder in "$@"; do
  if found=$(grep -r -l -a -F -- "$folder" "$work/first"); then
    echo "compare-packages: $name holds the build folder $folder in:"
    echo "$found" | sed "s|^$work/first/|  |"
    exit 1
  fi
done
echo "compare-packages: $name: the same $(stat -c %s "$first") bytes from both builds, no build folder in it"
