#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, id, sudo and
# apt-get, on a PATH that holds nothing else it could use: which packages it
# finds missing comes from $MISSING, who runs it from $FAKE_UID, and every
# apt-get call is written to a log instead of being made.
#   install_deps_test.sh PATH_TO_INSTALL_DEPS_SH
set -euo pipefail
script=$(realpath "${1:?install-deps.sh}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir "$bin"
for tool in bash grep env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat > "$bin/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
for m in $MISSING; do
  if [ "$m" = "$package" ]; then echo "dpkg-query: no packages found matching $package" >&2; exit 1; fi
done
printf 'install ok installed'
EOF
cat > "$bin/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
cat > "$bin/apt-get" <<'EOF'
#!/bin/bash
echo "${AS:-}apt-get $* [$DEBIAN_FRONTEND]" >> "$LOG"
EOF
chmod +x "$bin"/*
# sudo is put on the PATH only by the cases that want one.
cat > "$work/sudo" <<'EOF'
#!/bin/bash
AS="sudo " exec "$@"
EOF
chmod +x "$work/sudo"

failures=0
# check NAME GROUP UID SUDO(yes|no) MISSING EXPECTED_STATUS EXPECTED_OUTPUT EXPECTED_LOG
check() {
  local name=$1 group=$2 uid=$3 sudo=$4 missing=$5 want_status=$6 want_output=$7 want_log=$8
  rm -f "$bin/sudo" "$work/log"
  : > "$work/log"
  [ "$sudo" = yes ] && ln -s "$work/sudo" "$bin/sudo"
  local status=0 output
  output=$(PATH="$bin" MISSING="$missing" FAKE_UID="$uid" LOG="$work/log" "$BASH" "$script" $group 2>&1) || status=$?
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

check "everything there: silent" test 1000 no "" 0 "" ""
check "everything there, ci group: silent" ci 1000 no "" 0 "" ""
check "a test package missing, no root, no sudo: the command to run" test 1000 no "libvterm-dev tmux" 1 \
"$script: these Debian packages are missing: libvterm-dev tmux
Installing them needs root, and there is no sudo. As root, run:
  apt-get update
  apt-get install --no-install-recommends libvterm-dev tmux" ""
check "the build group does not ask for test packages" build 1000 no "libvterm-dev tmux" 0 "" ""
check "the ci group holds the test group" ci 1000 no "libgtest-dev" 1 \
"$script: these Debian packages are missing: libgtest-dev
Installing them needs root, and there is no sudo. As root, run:
  apt-get update
  apt-get install --no-install-recommends libgtest-dev" ""
check "no root, sudo there: installs through sudo" test 1000 yes "libvterm-dev" 0 "installing: libvterm-dev" \
"sudo apt-get update -qq [noninteractive]
sudo apt-get install -y -qq --no-install-recommends libvterm-dev [noninteractive]"
check "root: installs directly, only what is missing" ci 0 yes "g++ valgrind wine64" 0 \
"installing: g++ valgrind wine64" \
"apt-get update -qq [noninteractive]
apt-get install -y -qq --no-install-recommends g++ valgrind wine64 [noninteractive]"
check "a ci package is not asked for by the test group" test 0 no "valgrind" 0 "" ""
check "no group" "" 1000 no "" 2 "usage: $script build|test|ci" ""
check "an unknown group" "all" 1000 no "" 2 "usage: $script build|test|ci" ""

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
