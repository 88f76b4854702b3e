#!/usr/bin/env bash
# Cross-builds veldrask.exe and its tests with MinGW-w64, then tests them
# under Wine in a throwaway Wine prefix:
#   - the unit tests (CTest runs each test program under Wine) and three
#     dialogues in Wine's console inside tmux (one CTest test of the same
#     build);
#   - with LINUX_BUILD_DIR, the batch cases of that build's end-to-end tests
#     against veldrask.exe: the same standard output bytes, files and exit
#     codes as the Linux program gives;
#   - veldrask.exe's version information, manifest and icon, and its help
#     under Wine, checked by tools/windows/check-exe.py;
#   - the ZIP that cpack makes, checked by tools/windows/check-package.py.
#
#   tools/windows/build-and-test.sh [BUILD_DIR [LINUX_BUILD_DIR]] [-- CMAKE_OPTIONS...]
#
# BUILD_DIR defaults to build-windows. Needs Debian's
# g++-mingw-w64-x86-64-posix, wine, cmake, ninja, googletest, tmux and
# python3 (tools/install-deps.sh ci). Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=build-windows
linux_dir=
if [[ $# -gt 0 && $1 != -- ]]; then build_dir=$1; shift; fi
if [[ $# -gt 0 && $1 != -- ]]; then linux_dir=$1; shift; fi
[[ $# -gt 0 && $1 == -- ]] && shift
# Absolute, for the commands that run in other folders.
build_dir=$(realpath -m "$build_dir")
[[ -n $linux_dir ]] && linux_dir=$(realpath -m "$linux_dir")
jobs=$(nproc 2>/dev/null || echo 2)

now() { date +%s.%N; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.1f", end - start }'; }

build_start=$(now)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DVELDRASK_TESTS=ON "$@" >/dev/null
cmake --build "$build_dir"
echo "windows: cross build: $(seconds_since "$build_start") s"

wine_start=$(now)
# A prefix of its own, gone afterwards; no Mono or Gecko prompts, no debug
# noise but Wine's errors about the address space (tools/windows/wine-run.sh);
# no display is needed for console programs.
WINEPREFIX=$(mktemp -d -t veldrask-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  # The prefix goes only once its server has ended: a server left running
  # would answer a later prefix made where this one was.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# Wine's own programs start as the tests' do, through tools/windows/wine-run.sh:
# without a randomised address space, which now and then makes Wine fail to
# start a process at all.
wineboot() { tools/windows/wine-run.sh wineboot.exe "$@"; }
wineboot -i >/dev/null 2>&1
wineserver -w
# One server, and one set of Wine's own background processes, for every Wine
# process that follows, instead of new ones each time the last process
# ended. The background processes are started here, away from the tests'
# output: they keep what they inherit open, and CTest would wait for it.
wineserver -p
wineboot </dev/null >/dev/null 2>&1
echo "windows: wine prefix: $(seconds_since "$wine_start") s"

test_start=$(now)
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" </dev/null
echo "windows: unit tests and the dialogue under wine: $(seconds_since "$test_start") s"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
python3 tools/windows/check-exe.py "$build_dir/veldrask.exe" "$version" LICENSE tools/windows/wine-run.sh

if [[ -n $linux_dir ]]; then
  batch_start=$(now)
  # The batch cases that hold for every host: not those that limit the
  # process or send it signals, which are POSIX by nature, nor the help's
  # text, which the Windows program writes in its own forms (check-exe.py).
  VELDRASK_PROGRAM="$PWD/tools/windows/wine-run.sh $build_dir/veldrask.exe" \
    "$linux_dir/tests/e2e_tests" --gtest_brief=1 \
    --gtest_filter='Batch.ConvertsWithBothStreamsRedirected:Batch.ExitCodesOfTheOtherEndings:Batch.ALinkAtTheOutputNameIsWrittenThrough:Batch.ADeepCurrentFolder:Batch.RealPalettes:Batch.LostStandardOutputIsSaidOnce:CommandLine.OtherArgumentsAreIgnored' \
    </dev/null
  echo "windows: batch table against veldrask.exe: $(seconds_since "$batch_start") s"
fi
echo "windows: everything under wine: $(seconds_since "$wine_start") s"

(cd "$build_dir" && rm -f veldrask-*-win64.zip && cpack -G ZIP >/dev/null)
python3 tools/windows/check-package.py "$build_dir"/veldrask-*-win64.zip
exe="$build_dir/veldrask.exe"
echo "windows: veldrask.exe as built: $(stat -c %s "$exe") bytes; in the ZIP, stripped: $(
  python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("veldrask.exe").file_size)' \
    "$build_dir"/veldrask-*-win64.zip) bytes"
