#!/bin/sh
# Compile time for scopes of many names declared in sorted order.
#
#   bench/sorted_names.sh [BUILD_DIR] [COUNT ...]
#
# For each COUNT (default 50000 and 100000) a source is generated that
# declares the constants A000001 .. A<COUNT> in ascending order, then the
# constants B000001 = A000001 .. in the same order, and a statement part
# that assigns every A constant to X. It is compiled with BUILD_DIR/kestrin
# (default /tmp/kestrin-rel, configured and built as a Release build when
# missing) and the best wall-clock time of three runs is printed.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/kestrin-rel}
[ $# -gt 0 ] && shift
COUNTS=${*:-50000 100000}

if [ ! -x "$BUILD/kestrin" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j8 --target kestrin >/dev/null
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for N in $COUNTS; do
  awk -v N="$N" 'BEGIN {
    print "PROGRAM SORTED;"
    print "CONST"
    for (I = 1; I <= N; I++) printf "  A%06d = %d;\n", I, I % 30000
    for (I = 1; I <= N; I++) printf "  B%06d = A%06d;\n", I, I
    print "VAR X: INTEGER;"
    print "BEGIN"
    for (I = 1; I <= N; I++) printf "  X := A%06d;\n", I
    print "END."
  }' >"$WORK/S$N.PAS"
  BEST=""
  for RUN in 1 2 3; do
    T0=$(date +%s.%N)
    (cd "$WORK" && "$BUILD/kestrin" "S$N.PAS" >/dev/null)
    T1=$(date +%s.%N)
    T=$(echo "$T1 - $T0" | bc)
    if [ -z "$BEST" ] || [ "$(echo "$T < $BEST" | bc)" = 1 ]; then BEST=$T; fi
  done
  SUMMARY=$(tail -n 1 "$WORK/S$N.err")
  printf '%7d constants: %.3f s  (%s)\n' "$N" "$BEST" "$SUMMARY"
done
