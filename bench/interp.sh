#!/bin/bash
# Interpreter benchmark: kestrin-run against the same programs compiled by
# Free Pascal without optimisation.
#
#   bench/interp.sh [BUILD_DIR]
#
# BUILD_DIR holds a release build (default build/release, configured and
# built with cmake --preset release when missing). The programs of
# bench/interp/ (a sieve, recursion, nested loops over arrays; each is also
# Free Pascal) are templates: {SCALE} is replaced by 100 for the timed runs.
# They are compiled by kestrin and by fpc -O-; each runs RUNS times (default
# 5) and the median wall times and their ratio are printed. With valgrind
# installed, each also runs once under callgrind at SCALE 1 for the host
# instructions per target instruction: callgrind's count, less that of an
# empty program, divided by the instructions the run executes (the lines
# of its --trace).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${RUNS:-5}
if [ ! -x "$build/tools/run/kestrin-run" ]; then
  cmake --preset release >/dev/null && cmake --build --preset release -j8 >/dev/null
  build=build/release
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timeit() {  # command...: median wall seconds of $runs runs
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
  done | median
}

printf '%-8s %12s %12s %8s %14s\n' program kestrin-run "fpc -O-" ratio "host/target"
for src in bench/interp/*.PAS; do
  name=$(basename "$src" .PAS)
  mkdir -p "$work/$name/fpc"
  # timed at SCALE 100, counted under callgrind at SCALE 1
  sed 's/{SCALE}/100/' "$src" >"$work/$name/$name.PAS"
  sed 's/{SCALE}/1/' "$src" >"$work/$name/small.PAS"
  (cd "$work/$name" && "$build/kestrin" "$name.PAS" >/dev/null && "$build/kestrin" small.PAS >/dev/null)
  k=$(timeit "$build/tools/run/kestrin-run" "$work/$name/$name.obp")
  f=-; ratio=-
  if command -v fpc >/dev/null; then
    tr 'A-Z' 'a-z' <"$work/$name/$name.PAS" >"$work/$name/fpc/p.pas"
    (cd "$work/$name/fpc" && fpc -O- p.pas >/dev/null)
    f=$(timeit "$work/$name/fpc/p" | xargs printf '%.3f')
    ratio=$(echo "$k / $f" | bc -l | xargs printf '%.1f')
  fi
  per=-
  if command -v valgrind >/dev/null; then
    count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
              sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
    [ -n "${empty:-}" ] || {
      printf 'PROGRAM E; BEGIN END.\n' >"$work/E.PAS"; (cd "$work" && "$build/kestrin" E.PAS >/dev/null)
      empty=$(count "$build/tools/run/kestrin-run" "$work/E.obp"); }
    all=$(count "$build/tools/run/kestrin-run" "$work/$name/small.obp")
    steps=$("$build/tools/run/kestrin-run" --trace "$work/$name/small.obp" 2>&1 >/dev/null | wc -l)
    per=$(echo "($all - $empty) / $steps" | bc -l | xargs printf '%.1f')
  fi
  printf '%-8s %11.3fs %12s %8s %14s\n' "$name" "$k" "${f}s" "$ratio" "$per"
done
