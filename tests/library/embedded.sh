#!/bin/sh
# The tree added to another project with add_subdirectory and IRA60_SCREEN_ONLY:
# the library alone is built (no calculator, no modules, no tests), the
# project's own program links ira60::screen, and installing the project installs
# only what the project itself installs. Usage:
#   embedded.sh CMAKE SOURCE WORK COMPILER
set -eu
cmake=$1 source=$2 work=$3 compiler=$4
rm -rf "$work"
mkdir -p "$work/project"
trap 'rm -rf "$work"' EXIT
cat >"$work/project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(embedder LANGUAGES CXX)
add_subdirectory("$source" ira60)
add_executable(receipt "$source/examples/receipt/receipt.cpp")
target_link_libraries(receipt PRIVATE ira60::screen)
install(TARGETS receipt)
END
"$cmake" -S "$work/project" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  -DIRA60_SCREEN_ONLY=ON >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
"$cmake" --build "$work/build" >>"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
"$cmake" --install "$work/build" --prefix "$work/prefix" >>"$work/log" 2>&1 || { cat "$work/log"; exit 1; }

fail() { echo "embedded: $1" >&2; exit 1; }
readelf -d "$work/build/receipt" | grep -q 'NEEDED.*\[libira60-screen\.so\.1\]' ||
  fail "the project's program does not load libira60-screen.so.1"
targets=$("$cmake" --build "$work/build" --target help)
for calculator in ira60 ira_main ira60_spooler ira60_pdf ira60_chart ira60_docs platform_tests; do
  ! echo "$targets" | grep -q "^$calculator:" || fail "the calculator's target $calculator is defined"
done
[ ! -e "$work/build/CPackConfig.cmake" ] || fail "the calculator's packaging is configured"
installed=$(cd "$work/prefix" && find . -type f -o -type l | sort)
[ "$installed" = "./bin/receipt" ] || fail "installing the project installed more than its program:
$installed"
echo "embedded: the library alone, linked by the project's program; nothing of the calculator"
