#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of
# seconds, all side by side, each starting from its corpus in
# fuzz/corpus/NAME. New inputs go to a scratch folder, so the committed
# corpus changes only by hand.
#   tools/fuzz-all.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?build folder}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2> /dev/null || true; rm -rf "$scratch"' EXIT
status=0
names=()
for source in "$root"/fuzz/*_fuzz.cc; do
  name=$(basename "$source" .cc)
  target="$build/fuzz/$name"
  [ -x "$target" ] || { echo "missing fuzz target $name"; status=1; continue; }
  mkdir -p "$scratch/$name"
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
    "$scratch/$name" "$root/fuzz/corpus/$name" > "$scratch/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
echo "== ${names[*]}: ${seconds}s each, side by side"
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if ! wait "${pids[$i]}"; then
    echo "== $name failed"
    tail -n 40 "$scratch/$name.log"
    for crash in "$scratch/$name"-*; do
      [ -e "$crash" ] && { echo "crash input (hex):"; od -An -tx1 "$crash" | head -20; }
    done
    status=1
  else
    echo "== $name: $(grep -E "stat::number_of_executed_units" "$scratch/$name.log" | tail -n 1 || true)"
  fi
done
pids=()
exit $status
