#!/usr/bin/env bash
# Makes a picture of the dialogue from a real terminal: runs the program in a
# private tmux server (80 x 25, TERM=xterm-256color) in a scratch folder with
# a sample palette, types a base name, captures the screen with its colours
# and renders the capture to a PNG (tools/screenshot.py writes an SVG,
# rsvg-convert turns it into the PNG).
#
#   tools/screenshot.sh [PROGRAM [OUTPUT.png]]     (default build/veldrask docs/dialogue.png)
#
# Needs the Debian packages tmux, python3, librsvg2-bin and fonts-dejavu-core.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/veldrask}")
output=$(realpath -m "${2:-$here/../docs/dialogue.png}")
name=sunset

for tool in tmux python3 rsvg-convert; do
  command -v "$tool" > /dev/null || { echo "screenshot: $tool is not installed" >&2; exit 2; }
done
[[ -x $program ]] || { echo "screenshot: no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d)
socket="veldrask-screenshot-$$"
cleanup() {
  tmux -L "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A sample palette: a sunset gradient, CR LF line ends as the format wants.
python3 - "$work/$name.pal" << 'PY'
import sys
lines = ["JASC-PAL", "0100", "256"]
for k in range(256):
    lines.append(f"{min(255, k * 2)} {k * 3 // 4} {max(0, 160 - k)}")
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode())
PY

# Waits until the pane shows `text`; gives up after about ten seconds.
wait_for() {
  for _ in $(seq 200); do
    if tmux -L "$socket" capture-pane -p -t shot | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  echo "screenshot: the screen never showed \"$1\"" >&2
  tmux -L "$socket" capture-pane -p -t shot >&2 || true
  exit 1
}

# The exit status is kept in a file by the pane's shell, which then stays
# alive so that the pane can still be read.
tmux -L "$socket" -f /dev/null new-session -d -s shot -x 80 -y 25 -c "$work" \
  -e TERM=xterm-256color -e LANG=C.UTF-8 \
  "'$program'; echo \$? > '$work/status'; exec sleep 600"
wait_for "(without extention)?"
tmux -L "$socket" send-keys -t shot -l "$name"
tmux -L "$socket" send-keys -t shot Enter
wait_for "Press any key to exit..."
sleep 0.2
tmux -L "$socket" capture-pane -p -e -N -t shot > "$work/screen.ans"
cursor=$(tmux -L "$socket" display -p -t shot '#{cursor_flag} #{cursor_x} #{cursor_y}')

# End the run with a key and check that it converted the palette.
tmux -L "$socket" send-keys -t shot q
for _ in $(seq 200); do [[ -s $work/status ]] && break; sleep 0.05; done
status=$(cat "$work/status" 2> /dev/null || echo none)
[[ $status == 0 ]] || { echo "screenshot: the program ended with status $status" >&2; exit 1; }
[[ $(stat -c %s "$work/${name^^}.BPA") == 770 ]] || { echo "screenshot: no 770-byte ${name^^}.BPA" >&2; exit 1; }

python3 "$here/screenshot.py" --cursor "$cursor" < "$work/screen.ans" > "$work/screen.svg"
mkdir -p "$(dirname "$output")"
rsvg-convert --format png --output "$output" "$work/screen.svg"
echo "screenshot: wrote $output"
