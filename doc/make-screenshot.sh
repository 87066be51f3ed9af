#!/usr/bin/env bash
# Makes the README's picture of the screen from the running program: the worked
# example (2,000 kept, rate 8.0, age 30) typed into ira60 in tmux at 80 x 25, the
# pane captured with its colours and drawn by ansi_to_png.py.
#
# Usage: doc/make-screenshot.sh [PROGRAM [OUTPUT.png]]
#   PROGRAM defaults to build/release/src/main/ira60, OUTPUT to doc/screen.png.
# Needs the Debian packages tmux, python3-pil and fonts-dejavu-core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/release/src/main/ira60}")
output=$(realpath -m "${2:-$here/screen.png}")

socket=ira60-screenshot-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
. "$here/worked_example_pane.sh"
start_pane "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 $(printf %q "$program"); sleep 60"
type_worked_example
tmux -L "$socket" capture-pane -p -e -N >"$work/capture"
/usr/bin/python3 "$here/ansi_to_png.py" "$output" <"$work/capture"
echo "$output"
