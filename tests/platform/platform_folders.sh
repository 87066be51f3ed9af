#!/bin/sh
# No include crosses between the platform's folders: the terminal and the
# printers never reach into posix/ or into each other, and posix/ includes neither.
# What both need (the code page, the PC status byte) lives in platform/ itself.
# Prints every include that breaks this and fails; run from anywhere with the
# source tree's root as argument (default: the tree this script is in).
set -u
root=${1:-$(dirname "$0")/../..}
platform=$root/src/platform
status=0

# forbid FOLDER PATTERN WHY: no file under FOLDER may include PATTERN.
forbid() {
  if [ ! -d "$platform/$1" ]; then
    echo "platform_folders: no folder $platform/$1" >&2
    status=1
    return
  fi
  found=$(grep -rn "#include \"platform/$2" "$platform/$1")
  if [ -n "$found" ]; then
    echo "$1/ must not include platform/$2 ($3):"
    echo "$found"
    status=1
  fi
}

forbid printers posix/ "what the printers share with others lives in platform/"
forbid terminal posix/ "what the terminal shares with others lives in platform/"
forbid posix printers/ "posix/ holds what is neither terminal nor printer"
forbid posix terminal/ "posix/ holds what is neither terminal nor printer"
forbid terminal printers/ "the terminal and the printers are siblings"
forbid printers terminal/ "the terminal and the printers are siblings"

[ "$status" -eq 0 ] && echo "platform_folders: no include crosses between terminal/, posix/ and printers/"
exit "$status"
