#!/usr/bin/env bash
# Runs a batch conversion of a 256-colour palette under valgrind's memcheck;
# fails on any error or leak it reports.
#   tools/valgrind-run.sh PATH_TO_VELDRASK
set -euo pipefail
program=$(realpath "${1:?program}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/sunset.pal" <<'PY'
import sys
lines = ["JASC-PAL", "0100", "256"] + [f"{k} {255 - k} {k // 2}" for k in range(256)]
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode())
PY
cd "$work"
printf 'sunset\r' | valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  "$program" > out.txt
test "$(stat -c %s SUNSET.BPA)" -eq 770
echo "valgrind: clean batch conversion"
