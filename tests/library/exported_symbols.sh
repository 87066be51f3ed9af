#!/bin/sh
# The symbols the screen library exports against the list kept in the tree, so
# that a change of its binary interface is seen: usage
#   exported_symbols.sh LIBRARY LIST          fails on any difference, shown as a diff
#   exported_symbols.sh LIBRARY LIST --update writes the list anew
# Listed: its functions and its classes' type information, demangled, without
# their version. Left out are what the build's optimisation decides: the
# constants that inline variables emit where they are used (a link-time
# optimised build makes them plain data), and the virtual tables of classes
# whose functions are all inline. Nothing outside namespace ira may be exported
# at all.
set -eu
library=$1
list=$2
now=$(mktemp)
trap 'rm -f "$now"' EXIT
nm -D --defined-only "$library" >"$now.raw"
outside=$(nm -DC --defined-only "$library" |
  awk '$2 != "A" { $1 = $2 = ""; sub(/^  /, ""); print }' |
  grep -Ev '^(ira::|typeinfo for ira::|typeinfo name for ira::|vtable for ira::)' || true)
if [ -n "$outside" ]; then
  echo "exported_symbols: $library exports symbols outside namespace ira:" >&2
  echo "$outside" >&2
  rm -f "$now.raw"
  exit 1
fi
awk '$2 == "T" || $3 ~ /^_ZT[IS]/ { print $3 }' "$now.raw" |
  sed 's/@@*IRA60_SCREEN_[0-9]*$//' | c++filt | LC_ALL=C sort -u >"$now"
rm -f "$now.raw"
if [ "${3:-}" = --update ]; then
  cp "$now" "$list"
  echo "exported_symbols: $(wc -l <"$list") symbols written to $list"
  exit 0
fi
if ! diff -u "$list" "$now"; then
  echo "exported_symbols: the library's symbols differ from $list (- gone, + new);" >&2
  echo "a change of the binary interface: update the list (--update) and the Debian symbols file" >&2
  exit 1
fi
echo "exported_symbols: $(wc -l <"$now") symbols, as listed"
