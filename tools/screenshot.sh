#!/usr/bin/env bash
# Makes a picture of the dialogue from a real terminal: runs the program in a
# private tmux server (80 x 25, TERM=xterm-256color) in a scratch folder with
# a sample palette, types a base name, captures the screen with its colours
# and renders the capture to a PNG (tools/screenshot.py writes an SVG,
# rsvg-convert turns it into the PNG).
#
# The program fills rows with "erase to end of line" in the current
# background colour, and capture-pane leaves such erased cells out. So the
# screen is read through a second tmux server whose only pane shows the first
# one's session to a terminal type without that erase: there the erased cells
# arrive as real blanks in their colour, and capture-pane keeps them.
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

# Both tmux servers have their sockets in the scratch folder, which goes
# with them.
work=$(mktemp -d)
socket="$work/socket"
viewer="$work/viewer"
cleanup() {
  tmux -S "$viewer" kill-server 2> /dev/null || true
  tmux -S "$socket" kill-server 2> /dev/null || true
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

# Waits until the pane of server $1, session $2 shows `text` ($3); gives up
# after about ten seconds.
wait_for() {
  for _ in $(seq 200); do
    if tmux -S "$1" capture-pane -p -t "$2" | grep -qF -- "$3"; then return 0; fi
    sleep 0.05
  done
  echo "screenshot: the screen never showed \"$3\"" >&2
  tmux -S "$1" capture-pane -p -t "$2" >&2 || true
  exit 1
}

# The exit status is kept in a file by the pane's shell, which then stays
# alive so that the pane can still be read.
tmux -S "$socket" -f /dev/null new-session -d -s shot -x 80 -y 25 -c "$work" \
  -e TERM=xterm-256color -e LANG=C.UTF-8 \
  "'$program'; echo \$? > '$work/status'; exec sleep 600"
tmux -S "$socket" set-option -g status off > /dev/null
wait_for "$socket" shot "(without extention)?"
# Keys are typed once the program has turned the terminal's echo off.
tty=$(tmux -S "$socket" display -p -t shot '#{pane_tty}')
for _ in $(seq 200); do stty -a -F "$tty" | grep -q -- '-echo ' && break; sleep 0.05; done
tmux -S "$socket" send-keys -t shot -l "$name"
tmux -S "$socket" send-keys -t shot Enter
wait_for "$socket" shot "Press any key to exit..."
cursor=$(tmux -S "$socket" display -p -t shot '#{cursor_flag} #{cursor_x} #{cursor_y}')

# The viewer: a tmux client of the first server, on screen-256color (256
# colours, no background colour erase), inside a second server.
tmux -S "$viewer" -f /dev/null new-session -d -s view -x 80 -y 25 \
  -e TERM=screen-256color -e LANG=C.UTF-8 "env -u TMUX tmux -S '$socket' attach -t shot"
tmux -S "$viewer" set-option -g status off > /dev/null
wait_for "$viewer" view "Press any key to exit..."
sleep 0.3
tmux -S "$viewer" capture-pane -p -e -N -t view > "$work/screen.ans"
tmux -S "$viewer" kill-server

# End the run with a key and check that it converted the palette.
tmux -S "$socket" send-keys -t shot q
for _ in $(seq 200); do [[ -s $work/status ]] && break; sleep 0.05; done
status=$(cat "$work/status" 2> /dev/null || echo none)
[[ $status == 0 ]] || { echo "screenshot: the program ended with status $status" >&2; exit 1; }
[[ $(stat -c %s "$work/${name^^}.BPA") == 770 ]] || { echo "screenshot: no 770-byte ${name^^}.BPA" >&2; exit 1; }

python3 "$here/screenshot.py" --cursor "$cursor" < "$work/screen.ans" > "$work/screen.svg"
mkdir -p "$(dirname "$output")"
rsvg-convert --format png --output "$output" "$work/screen.svg"
echo "screenshot: wrote $output"
