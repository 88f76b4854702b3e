#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds,
# starting from its corpus in fuzz/corpus/NAME. New inputs go to a scratch
# folder, so the committed corpus changes only by hand.
#   tools/fuzz-all.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?build folder}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for source in "$root"/fuzz/*_fuzz.cc; do
  name=$(basename "$source" .cc)
  target="$build/fuzz/$name"
  [ -x "$target" ] || { echo "missing fuzz target $name"; status=1; continue; }
  mkdir -p "$scratch/$name"
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
       "$scratch/$name" "$root/fuzz/corpus/$name" 2>"$scratch/$name.log"; then
    tail -n 40 "$scratch/$name.log"
    for crash in "$scratch/$name"-*; do
      [ -e "$crash" ] && { echo "crash input (hex):"; od -An -tx1 "$crash" | head -20; }
    done
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$scratch/$name.log" | tail -n 2 || true
  fi
done
exit $status
