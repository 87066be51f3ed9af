#!/usr/bin/env bash
# Makes doc/report_page1.png, the first page of the worked example's report printed
# to PDF (contribution 2,000, rate 8.0, age 30, Letter paper), as the README shows it.
#   doc/make_report_png.sh [IRA60_BINARY]   (default: build/release/src/main/ira60)
# Needs tmux and pdftoppm (poppler-utils).
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
binary=$(realpath "${1:-$root/build/release/src/main/ira60}")
cd "$root"
work=$(mktemp -d)
socket="ira60-png-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
  "env TERM=tmux-256color LANG=C.UTF-8 PAPERSIZE=letter IRA60_PRINTER=pdf:$work/report.pdf $binary; sleep 30"
wait_for() {
  for _ in $(seq 100); do
    tmux -L "$socket" capture-pane -p | grep -qF "$1" && return 0
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  exit 1
}
wait_for 'Assuming That $  2,000'
tmux -L "$socket" send-keys Enter
tmux -L "$socket" send-keys -l 8.0
tmux -L "$socket" send-keys -l 30
wait_for '****259,288.05'
tmux -L "$socket" send-keys -l p
wait_for 'Enter [E] to EXIT or [N] for NEW Value'
tmux -L "$socket" send-keys -l e

pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$work/report.pdf" doc/report_page1
echo "wrote doc/report_page1.png"
