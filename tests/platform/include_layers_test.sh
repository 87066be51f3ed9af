#!/bin/sh
# The layer check against a crossing put into a scratch copy of src/: adds
# INCLUDE to FILE (relative to src/) there and passes when the check fails and
# names that file; with no INCLUDE, passes when the untouched copy passes. Usage:
#   include_layers_test.sh SOURCE_TREE [FILE INCLUDE]
set -eu
tree=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$tree/src" "$scratch/src"
check=$(dirname "$0")/include_layers.py
if [ $# -lt 3 ]; then
  python3 "$check" "$scratch"
  exit
fi
file=$2
include=$3
[ -f "$scratch/src/$file" ] || { echo "include_layers_test: no src/$file" >&2; exit 1; }
printf '%s\n' "$include" >>"$scratch/src/$file"
status=0
out=$(python3 "$check" "$scratch") || status=$?
echo "$out"
[ "$status" = 1 ] || { echo "include_layers_test: the check let '$include' in src/$file pass" >&2; exit 1; }
echo "$out" | grep -qF "src/$file:" ||
  { echo "include_layers_test: the check failed without naming src/$file" >&2; exit 1; }
