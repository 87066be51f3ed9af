#!/usr/bin/env bash
# Makes doc/chart.png, the README's chart of the worked example (contribution 2,000,
# rate 8.0, age 30), with the program's own --chart.
#   doc/make_chart.sh [IRA60_BINARY [OUTPUT.png]]
#   (defaults: build/release/src/main/ira60, doc/chart.png)
# Needs the program built with cairo (libcairo2-dev) and fonts-dejavu-core.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
binary=$(realpath "${1:-$root/build/release/src/main/ira60}")
output=$(realpath -m "${2:-$root/doc/chart.png}")
"$binary" --rate 8.0 --age 30 --chart "$output" >/dev/null
echo "$output"
