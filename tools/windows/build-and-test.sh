#!/usr/bin/env bash
# Cross-builds the Windows host layer and its tests with MinGW-w64, then runs
# the tests with CTest under Wine in a throwaway Wine prefix.
#
#   tools/windows/build-and-test.sh [BUILD_DIR]     (default: build-windows)
#
# Needs Debian's g++-mingw-w64-x86-64-posix, wine (64-bit), cmake, ninja and
# googletest (its sources, /usr/src/googletest). Prints how long the prefix
# took to set up and the tests took to run; exits with CTest's status.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

now() { date +%s.%N; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.1f", end - start }'; }

cmake -S cmake/windows-host -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DVELDRASK_WERROR=ON >/dev/null
build_start=$(now)
cmake --build "$build_dir"
echo "build: $(seconds_since "$build_start") s"

# A prefix of its own, gone afterwards; no Mono or Gecko prompts, no debug noise.
WINEPREFIX=$(mktemp -d -t veldrask-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

prefix_start=$(now)
wineboot -i >/dev/null 2>&1
wineserver -w
echo "wine prefix init: $(seconds_since "$prefix_start") s"

test_start=$(now)
status=0
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" || status=$?
echo "test run: $(seconds_since "$test_start") s"

# The test programs' own counts, from CTest's log.
log="$build_dir/Testing/Temporary/LastTest.log"
if [[ -f $log ]]; then
  awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { ran += $2 }
       /^\[  PASSED  \] [0-9]+ test/ { passed += $4 }
       /^\[  FAILED  \] [0-9]+ test/ { failed += $4 }
       END { printf "GoogleTest: %d tests ran, %d passed, %d failed\n", ran, passed, failed }' "$log"
fi
exit "$status"
