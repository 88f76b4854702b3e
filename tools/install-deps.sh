#!/usr/bin/env bash
# Installs the Debian packages that one use of the source tree needs, when
# any of them is missing. Each group holds the one before it:
#   tools/install-deps.sh build   the program: compiler, CMake, Ninja, terminfo
#   tools/install-deps.sh test    the tests and benchmarks, the manual's checks,
#                                 the screenshot (tools/screenshot.sh)
#   tools/install-deps.sh ci      .ci/run: clang and libc++, valgrind, the
#                                 Windows build, the package's checks
# With everything there it prints nothing and exits 0. Installing needs root:
# without it, sudo is used where it gives root (without a password, or
# asking for one on the terminal); otherwise the apt-get commands are printed
# and the script fails.
#
# Another package run (unattended upgrades, a second apt-get) may hold
# dpkg's lock or that of the package lists: apt-get then waits for it, up to
# lock_wait seconds, rather than giving up at once.
set -euo pipefail

build=(g++ cmake ninja-build libncurses-dev ncurses-base ncurses-term)
test=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux groff-base man-db python3 librsvg2-bin strace
  fonts-dejavu-core)
ci=(clang clang-format libclang-rt-14-dev libc++-dev libc++abi-dev valgrind wine wine64 g++-mingw-w64-x86-64-posix
  dpkg-dev lintian acl attr)
lock_wait=300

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

# A package counts as installed once it is unpacked and configured, also
# while triggers of it or for it are still to run (a man-db or libc-bin
# trigger of another package run that has not finished yet).
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  case "$status" in
    *" ok installed" | *" ok triggers-pending" | *" ok triggers-awaited") return 0 ;;
  esac
  return 1
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
((${#missing[@]})) || exit 0

# The commands to run as root, and a failure.
needs_root() {
  echo "$0: these Debian packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root, $1. As root, run:" >&2
  echo "  apt-get update" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif ! command -v sudo >/dev/null 2>&1; then
  needs_root "and there is no sudo"
elif sudo -n true 2>/dev/null; then
  as_root=(sudo)
elif { : </dev/tty; } 2>/dev/null && sudo -v; then
  # sudo asked for the password on the terminal, and it was given.
  as_root=(sudo)
else
  needs_root "and sudo does not give it here (no rights, or no terminal to ask for a password on)"
fi

# apt-get as root, its standard output passed on as it comes and its errors
# kept to be read: dpkg's lock is waited for by apt-get itself
# (DPkg::Lock::Timeout); a lock it gives up on at once (the package lists'
# during another update) is tried again every second. Either way the tries
# end lock_wait seconds after the first began: a dpkg lock that apt-get gave
# up on after its own wait is not waited for once more. Its messages are in
# English (LC_ALL=C), as the lock's message is looked for.
apt_get() {
  local tries errors give_up=$((SECONDS + lock_wait))
  for ((tries = 1; ; tries++)); do
    if { errors=$("${as_root[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 >&3 3>&-); } 3>&1; then
      [ -z "$errors" ] || printf '%s\n' "$errors" >&2
      return 0
    fi
    # A try takes a second at least (the sleep below), so lock_wait tries
    # are as many as that time holds.
    if [[ $errors != *"Could not get lock"* ]] || ((SECONDS >= give_up || tries >= lock_wait)); then
      printf '%s\n' "$errors" >&2
      echo "$0: apt-get $1 failed" >&2
      return 1
    fi
    ((tries > 1)) || echo "waiting for another package run to let go of its lock (up to $lock_wait s)" >&2
    sleep 1
  done
}

echo "installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
