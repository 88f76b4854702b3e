#!/usr/bin/env bash
# Installs the Debian packages that one use of the source tree needs, when
# any of them is missing. Each group holds the one before it:
#   tools/install-deps.sh build   the program: compiler, CMake, Ninja, terminfo
#   tools/install-deps.sh test    the tests and benchmarks, the manual's checks,
#                                 the screenshot (tools/screenshot.sh)
#   tools/install-deps.sh ci      .ci/run: clang, valgrind, the Windows build
# With everything there it prints nothing and exits 0. Installing needs root:
# without it, sudo is used where there is one; otherwise the apt-get command
# is printed and the script fails.
set -euo pipefail

build=(g++ cmake ninja-build libncurses-dev ncurses-base ncurses-term)
test=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux groff-base man-db python3 librsvg2-bin strace
  fonts-dejavu-core)
ci=(clang clang-format libclang-rt-14-dev valgrind wine wine64 g++-mingw-w64-x86-64-posix acl attr)

usage() {
  echo "usage: $0 build|test|ci" >&2
  exit 2
}
[ $# -eq 1 ] || usage
case "$1" in
  build) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" "${test[@]}") ;;
  ci) packages=("${build[@]}" "${test[@]}" "${ci[@]}") ;;
  *) usage ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "$0: these Debian packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root, and there is no sudo. As root, run:" >&2
  echo "  apt-get update" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
