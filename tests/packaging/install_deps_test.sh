#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, id, sudo, apt-get
# and sleep, on a PATH that holds nothing else it could use, in a session of
# its own (setsid), so that no terminal is there to ask for a password on:
#   - which packages dpkg-query finds missing comes from $MISSING, and which
#     have triggers pending from $PENDING;
#   - who runs it from $FAKE_UID; what sudo does from $SUDO: "rights" (root
#     without a password), "password" (a password asked on a terminal),
#     "none" (no rights);
#   - apt-get writes each call to a log instead of being run; it fails as a
#     held lock does the first $LOCKED times it is called, and fails for good
#     with $BROKEN.
# Everything it writes lies in its own temporary folder.
#   install_deps_test.sh PATH_TO_INSTALL_DEPS_SH
set -euo pipefail
script=$(realpath "${1:?install-deps.sh}")
setsid=$(command -v setsid)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir "$bin"
for tool in bash env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat > "$bin/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
for m in $MISSING; do
  if [ "$m" = "$package" ]; then echo "dpkg-query: no packages found matching $package" >&2; exit 1; fi
done
for m in $PENDING; do
  if [ "$m" = "$package" ]; then printf 'install ok triggers-pending'; exit 0; fi
done
printf 'install ok installed'
EOF
cat > "$bin/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
cat > "$bin/apt-get" <<'EOF'
#!/bin/bash
echo "${AS:-}apt-get $* [$DEBIAN_FRONTEND $LC_ALL]" >> "$LOG"
calls=0
[ ! -f "$LOG.calls" ] || read -r calls < "$LOG.calls"
echo $((++calls)) > "$LOG.calls"
if [ -n "${BROKEN:-}" ]; then
  echo "E: $BROKEN" >&2
  exit 100
elif ((calls <= ${LOCKED:-0})); then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
echo "apt-get's own output"
EOF
cat > "$bin/sleep" <<'EOF'
#!/bin/bash
EOF
# sudo is put on the PATH only by the cases that want one.
cat > "$work/sudo" <<'EOF'
#!/bin/bash
case "$SUDO $1" in
  "rights -n") exit 0 ;;
  "rights "*) AS="sudo " exec "$@" ;;
  *" -n") exit 1 ;;
  "password -v") exit 0 ;;
  *" -v") echo "Sorry, user $FAKE_UID may not run sudo." >&2; exit 1 ;;
  *) echo "sudo: a terminal is required to read the password" >&2; exit 1 ;;
esac
EOF
chmod +x "$bin/dpkg-query" "$bin/id" "$bin/apt-get" "$bin/sleep" "$work/sudo"

failures=0
# check NAME GROUP UID SUDO(rights|password|none|-) MISSING EXPECTED_STATUS EXPECTED_OUTPUT EXPECTED_LOG [VAR=VALUE...]
# The extra settings (PENDING, LOCKED, BROKEN) are given to the stand-ins.
check() {
  local name=$1 group=$2 uid=$3 sudo=$4 missing=$5 want_status=$6 want_output=$7 want_log=$8
  shift 8
  rm -f "$bin/sudo" "$work/log" "$work/log.calls"
  : > "$work/log"
  [ "$sudo" = - ] || ln -s "$work/sudo" "$bin/sudo"
  local status=0 output
  output=$(env -i PATH="$bin" MISSING="$missing" FAKE_UID="$uid" SUDO="$sudo" LOG="$work/log" "$@" \
    "$setsid" -w "$BASH" "$script" $group 2>&1 < /dev/null) || status=$?
  local log
  log=$(cat "$work/log")
  if [ "$status" != "$want_status" ] || [ "$output" != "$want_output" ] || [ "$log" != "$want_log" ]; then
    echo "FAIL: $name"
    echo "  status $status, expected $want_status"
    echo "  output: $output"
    echo "  expected: $want_output"
    echo "  apt-get calls: $log"
    echo "  expected: $want_log"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

lock="-o DPkg::Lock::Timeout=300"
update="apt-get $lock update -qq [noninteractive C]"
install="apt-get $lock install -y -qq --no-install-recommends"
held="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)
E: Unable to lock directory /var/lib/apt/lists/"
waiting="waiting for another package run to let go of its lock (up to 300 s)"
as_root() {
  echo "$script: these Debian packages are missing: $1
Installing them needs root, $2. As root, run:
  apt-get update
  apt-get install --no-install-recommends $1"
}
no_rights="and sudo does not give it here (no rights, or no terminal to ask for a password on)"

check "everything there: silent" test 1000 - "" 0 "" ""
check "everything there, ci group: silent" ci 1000 - "" 0 "" ""
check "triggers still pending count as installed" ci 1000 - "" 0 "" "" PENDING="man-db wine libc++-dev"
check "a test package missing, no root, no sudo: the commands to run" test 1000 - "libvterm-dev tmux" 1 \
  "$(as_root "libvterm-dev tmux" "and there is no sudo")" ""
check "the build group does not ask for test packages" build 1000 - "libvterm-dev tmux" 0 "" ""
check "the ci group holds the test group" ci 1000 - "libgtest-dev" 1 \
  "$(as_root libgtest-dev "and there is no sudo")" ""
check "no root, sudo with rights: installs through sudo" test 1000 rights "libvterm-dev" 0 \
  "installing: libvterm-dev
apt-get's own output
apt-get's own output" \
  "sudo $update
sudo $install libvterm-dev [noninteractive C]"
check "sudo without rights: the commands to run, not sudo's error" test 1000 none "libvterm-dev" 1 \
  "$(as_root libvterm-dev "$no_rights")" ""
check "sudo that asks for a password, no terminal: the commands to run" test 1000 password "libvterm-dev" 1 \
  "$(as_root libvterm-dev "$no_rights")" ""
check "root: installs directly, only what is missing" ci 0 rights "g++ valgrind wine64" 0 \
  "installing: g++ valgrind wine64
apt-get's own output
apt-get's own output" \
  "$update
$install g++ valgrind wine64 [noninteractive C]"
check "the package lists locked by another run: waits, then installs" test 0 - "tmux" 0 \
  "installing: tmux
$waiting
apt-get's own output
apt-get's own output" \
  "$update
$update
$update
$install tmux [noninteractive C]" LOCKED=2
locked_for_good=$(for ((i = 0; i < 300; i++)); do echo "$update"; done)
check "a lock held for good: gives up after the wait" test 0 - "tmux" 1 \
  "installing: tmux
$waiting
$held
$script: apt-get update failed" "$locked_for_good" LOCKED=1000
check "another failure of apt-get: no wait" test 0 - "tmux" 1 \
  "installing: tmux
E: Failed to fetch the package lists: Temporary failure in name resolution
$script: apt-get update failed" "$update" BROKEN="Failed to fetch the package lists: Temporary failure in name resolution"
check "a ci package is not asked for by the test group" test 0 - "valgrind" 0 "" ""
check "no group" "" 1000 - "" 2 "usage: $script build|test|ci" ""
check "an unknown group" "all" 1000 - "" 2 "usage: $script build|test|ci" ""

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
