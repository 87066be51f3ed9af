#!/bin/sh
# A program on the installed screen library, as its users build one: installs
# only the library's components of the build tree BUILD into the prefix
# WORK/prefix (outside the source tree), then builds examples/receipt there twice,
# with CMake's find_package and with pkg-config, into WORK/by-cmake/receipt and
# WORK/by-pkg-config/receipt. Usage:
#   consumer.sh CMAKE BUILD SOURCE WORK LIBDIR [COMPILER FLAGS...]
# (FLAGS: what the library was built with that its programs need too, such as
# the sanitizers).
set -eu
cmake=$1 build=$2 source=$3 work=$4 libdir=$5
shift 5
compiler=${1:-c++}
[ $# -gt 0 ] && shift
case $work in
  "$source"/*) echo "consumer: $work lies inside the source tree" >&2; exit 1 ;;
esac
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in screen_runtime screen_development; do
  "$cmake" --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log"
done
# Only the library: no program, module, manual page or README of the calculator.
others=$(cd "$prefix" && find . -type f -o -type l | grep -v -e "^./$libdir/libira60-screen\.so" \
  -e "^./include/ira60/" -e "^./$libdir/cmake/ira60-screen/" -e "^./$libdir/pkgconfig/ira60-screen\.pc$" || true)
[ -z "$others" ] || { echo "consumer: the library's components installed more:" >&2; echo "$others" >&2; exit 1; }

flags="$*"
"$cmake" -S "$source/examples/receipt" -B "$work/by-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/by-cmake.log" 2>&1 ||
  { cat "$work/by-cmake.log"; exit 1; }
"$cmake" --build "$work/by-cmake" >>"$work/by-cmake.log" 2>&1 || { cat "$work/by-cmake.log"; exit 1; }

mkdir -p "$work/by-pkg-config"
# shellcheck disable=SC2046,SC2086
"$compiler" $flags -o "$work/by-pkg-config/receipt" "$source/examples/receipt/receipt.cpp" \
  $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs ira60-screen) \
  -Wl,-rpath,"$prefix/$libdir"

for program in "$work/by-cmake/receipt" "$work/by-pkg-config/receipt"; do
  readelf -d "$program" | grep -q 'NEEDED.*\[libira60-screen\.so\.1\]' ||
    { echo "consumer: $program does not load libira60-screen.so.1" >&2; exit 1; }
  resolved=$(ldd "$program" | awk '$1 == "libira60-screen.so.1" { print $3 }')
  [ "$resolved" = "$prefix/$libdir/libira60-screen.so.1" ] ||
    { echo "consumer: $program loads the library from ${resolved:-nowhere}, not from $prefix" >&2; exit 1; }
done
echo "consumer: receipt built by find_package and by pkg-config against $prefix"
