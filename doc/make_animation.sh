#!/usr/bin/env bash
# Makes doc/readiness_box.png, the README's animated picture of the printer
# readiness box opening and closing: the worked example typed into ira60 at
# 80 x 25, P with a printer that is not ready, then Escape. `script` records what
# the program writes, with its timing; typescript_to_apng.py replays it through
# libvterm, frame by frame at the recorded times.
#
# Usage: doc/make_animation.sh [PROGRAM [OUTPUT.png]]
#   PROGRAM defaults to build/release/src/main/ira60, OUTPUT to doc/readiness_box.png.
# Needs the Debian packages tmux, bsdutils (script), libvterm-dev, python3-pil and
# fonts-dejavu-core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/release/src/main/ira60}")
output=$(realpath -m "${2:-$here/readiness_box.png}")

socket=ira60-animation-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# A printer in a directory that does not exist is never ready.
command="env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 IRA60_PRINTER=$work/none/report.txt $(printf %q "$program")"
. "$here/worked_example_pane.sh"
start_pane "script -q -O $work/typescript -T $work/timing -c $(printf %q "$command"); touch $work/done; sleep 60"
type_worked_example
sleep 1
tmux -L "$socket" send-keys -l p
wait_for 'Printer apparantly not ready'
sleep 2
tmux -L "$socket" send-keys Escape
sleep 1
# A new pass with the same values, then E.
tmux -L "$socket" send-keys Enter
tmux -L "$socket" send-keys Enter
tmux -L "$socket" send-keys -l 30
wait_for 'Total Value of IRA at Age 60: $ ****259,288.05'
tmux -L "$socket" send-keys -l e
for _ in $(seq 100); do [ -e "$work/done" ] && break; sleep 0.05; done
[ -e "$work/done" ] || { echo "make_animation: the program did not end" >&2; exit 1; }

/usr/bin/python3 "$here/typescript_to_apng.py" "$work/typescript" "$work/timing" "$output" \
  '[P] to PRINT' 'Printer apparantly not ready'
