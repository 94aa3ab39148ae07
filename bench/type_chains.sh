#!/bin/sh
# Compile time for long chains of structurally equal types.
#
#   bench/type_chains.sh [BUILD_DIR] [LENGTH ...]
#
# For each LENGTH (default 10000, 20000 and 40000) two sources are
# generated. "pointers": two separate chains P1 = ^INTEGER, Pk = ^P(k-1)
# and Q1 = ^INTEGER, Qk = ^Q(k-1), a variable Xk of each Pk and Yk of each
# Qk, and the assignments Xk := Yk, each of which compares two chains of k
# pointer types. "arrays": the same with Ak = ARRAY [1..1] OF A(k-1) over
# CHAR. Each is compiled with BUILD_DIR/kestrin (default /tmp/kestrin-rel,
# configured and built as a Release build when missing) and the best wall
# time of three runs is printed, with the number of source lines. The
# frames pass 32767 bytes, so the listings report error 254; that is
# expected. Doubling the length should about double the time.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/kestrin-rel}
[ $# -gt 0 ] && shift
LENGTHS=${*:-10000 20000 40000}

if [ ! -x "$BUILD/kestrin" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j8 --target kestrin >/dev/null
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# chain KIND N: the program of one kind and length on standard output
chain() {
  awk -v KIND="$1" -v N="$2" 'BEGIN {
    print "PROGRAM CHAINS;"
    print "TYPE"
    if (KIND == "pointers") {
      print "  P1 = ^INTEGER; Q1 = ^INTEGER;"
      for (I = 2; I <= N; I++) printf "  P%d = ^P%d; Q%d = ^Q%d;\n", I, I - 1, I, I - 1
    } else {
      print "  P1 = ARRAY [1..1] OF CHAR; Q1 = ARRAY [1..1] OF CHAR;"
      for (I = 2; I <= N; I++)
        printf "  P%d = ARRAY [1..1] OF P%d; Q%d = ARRAY [1..1] OF Q%d;\n", I, I - 1, I, I - 1
    }
    print "VAR"
    for (I = 1; I <= N; I++) printf "  X%d: P%d; Y%d: Q%d;\n", I, I, I, I
    print "BEGIN"
    for (I = 1; I <= N; I++) printf "  X%d := Y%d;\n", I, I
    print "END."
  }'
}

for N in $LENGTHS; do
  for KIND in pointers arrays; do
    chain "$KIND" "$N" >"$WORK/C$N.PAS"
    BEST=""
    for RUN in 1 2 3; do
      T0=$(date +%s.%N)
      (cd "$WORK" && "$BUILD/kestrin" "C$N.PAS" >/dev/null)
      T1=$(date +%s.%N)
      T=$(echo "$T1 - $T0" | bc)
      if [ -z "$BEST" ] || [ "$(echo "$T < $BEST" | bc)" = 1 ]; then BEST=$T; fi
    done
    LINES=$(wc -l <"$WORK/C$N.PAS")
    printf '%-8s chains of %6d types (%7d lines): %.3f s\n' "$KIND" "$N" "$LINES" "$BEST"
  done
done
