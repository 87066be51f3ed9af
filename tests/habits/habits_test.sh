#!/bin/sh
# The tree's habits, tried in a scratch tree: .ci/format fails on a C++ file that
# is not formatted (and names it) and passes once it is; the naming check of
# .clang-tidy flags each name that breaks the house style and lets through the
# names the style allows, the system's own upper-case names among them; the
# complexity check holds every folder's functions to 25.
# Argument: the source tree's root. Exit 77 (a skip) when a tool is missing,
# outside CI; in CI (CI=true) that is a failure.
set -u
root=$1
for tool in clang-format clang-tidy; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing (package $tool)"
    case ${CI:-} in true | 1) exit 1 ;; esac
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

# .ci/format over a tree of one file per folder.
mkdir -p "$scratch/.ci" "$scratch/src" "$scratch/tests" "$scratch/bench" "$scratch/fuzz"
cp "$root/.ci/format" "$scratch/.ci/format"
cp "$root/.clang-format" "$scratch/.clang-format"
for folder in src tests bench fuzz; do
  printf 'int %s_value = 1;\n' "$folder" >"$scratch/$folder/$folder.cpp"
done
out=$(bash "$scratch/.ci/format" 2>&1) || fail "format rejects a formatted tree: $out"
printf 'int   badly = 1 ;\n' >"$scratch/tests/support.h"
out=$(bash "$scratch/.ci/format" 2>&1) && fail "format passes an unformatted header"
case $out in *tests/support.h*) ;; *) fail "format does not name the file: $out" ;; esac

# The naming check: each line is a verdict (ok or flagged) and a declaration.
cp "$root/.clang-tidy" "$scratch/.clang-tidy"
while IFS='|' read -r verdict declaration; do
  printf '%s\n' "$declaration" >"$scratch/src/name.cpp"
  found=$(clang-tidy --quiet --checks='-*,readability-identifier-naming' \
            "$scratch/src/name.cpp" -- -std=c++20 2>/dev/null |
          grep -c 'readability-identifier-naming')
  case $verdict in
    ok) [ "$found" -eq 0 ] || fail "flagged, though the style allows it: $declaration" ;;
    flagged) [ "$found" -gt 0 ] || fail "not flagged: $declaration" ;;
  esac
done <<'CASES'
ok|struct BoxHandle {};
flagged|struct box_handle {};
ok|void draw_box();
flagged|void drawBox();
ok|class Screen { int rows_ = 0; public: int rows() const { return rows_; } };
flagged|class Screen { int rows = 0; };
ok|struct Cell { int fg = -1; };
ok|constexpr int kRows = 25;
flagged|constexpr int rows = 25;
ok|enum class End { kExit, kUserEnded };
flagged|enum class End { exit, user_ended };
ok|const int kCols = 80;
flagged|const int cols = 80;
ok|int count_of(int n) { const int twice = 2 * n; const int kLimit = 9; return twice + kLimit; }
ok|void MAKEBOX(int top);
ok|int YEARINT = 0;
ok|constexpr int C_POPCOL = 2;
ok|bool ISPRINTER();
ok|struct ira60_printer_ops { int version; };
flagged|namespace Ira {}
CASES
# The complexity check, in every folder with the configuration it has there: a
# function of 26 branches is flagged, one of 25 is not.
branches() {
  printf 'int branches(int n) {\n  int r = 0;\n'
  i=0
  while [ "$i" -lt "$1" ]; do
    printf '  if (n == %d) ++r;\n' "$i"
    i=$((i + 1))
  done
  printf '  return r;\n}\n'
}
for folder in src tests bench fuzz; do
  [ -f "$root/$folder/.clang-tidy" ] && cp "$root/$folder/.clang-tidy" "$scratch/$folder/"
  for count in 25 26; do
    branches "$count" >"$scratch/$folder/branches.cpp"
    found=$(clang-tidy --quiet "$scratch/$folder/branches.cpp" -- -std=c++20 2>/dev/null |
            grep -c 'readability-function-cognitive-complexity')
    if [ "$count" -eq 25 ] && [ "$found" -ne 0 ]; then
      fail "$folder/: a function of complexity 25 is flagged"
    elif [ "$count" -eq 26 ] && [ "$found" -eq 0 ]; then
      fail "$folder/: a function of complexity 26 is not flagged"
    fi
  done
done

[ $status -eq 0 ] && echo "habits: format, naming and complexity as the house style says"
exit $status
