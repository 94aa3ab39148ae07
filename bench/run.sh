#!/bin/bash
# Compile-speed and memory benchmark of the release compiler.
#
#   bench/run.sh [BUILD_DIR]
#
# Builds the release compiler in BUILD_DIR (default /tmp/bench-rel) as
# scripts/build-release.sh does, with profile feedback, generates
# the programs of bench/genprog.py into a temporary folder and compiles each
# one end to end (object and listing files written) several times. Prints a
# table of lines, bytes, median wall time, lines per second, MB per second
# (1 MB = 10^6 bytes) and peak resident memory, with Free Pascal's figures
# (fpc -O- -Cn) on the programs it accepts, when fpc is installed; then the
# targets and whether they are met. The report is also written to FIGURES.
#
# In the same run, the floor: the naive tokenizer of bench/tokenizer.cpp
# (g++ -O2) splits the `whole` programs of FLOOR_SIZES into symbols, run in
# turn with the profile-feedback compiler and with the plain release build
# (cmake --preset release, built in BUILD_DIR-plain), so that each round's
# ratio is taken within moments; the table gives the median times, the
# median ratios and each one's peak resident memory.
#
# Environment (defaults in brackets):
#   SIZES        program sizes in lines          [1000 10000 100000 1000000]
#   DENSE_SIZES  sizes of the dense layout       [100000 1000000]
#   RUNS         timed runs per program          [20; 10 from 100,000 lines; 3 for 1,000,000]
#   FPC_RUNS     timed fpc runs per program      [5; 3 from 100,000 lines; 1 for 1,000,000]
#                (fpc needs about 85 s and 5.7 GB for the 1,000,000-line program)
#   FPC_MAX      largest program given to fpc    [1000000]; 0 leaves fpc out
#   FIGURES      copy of the report              [/tmp/bench-figures.txt]
#   SORTED=0     leaves out bench/sorted_names.sh
#   HYPERFINE=0  times with date even when hyperfine is installed
#   FLOOR_SIZES  sizes timed against the tokenizer [100000 1000000]; "" leaves it out
#   FLOOR_RUNS   rounds of the three, in turn      [20; 5 for 1,000,000]
#
# Timing uses hyperfine when it is installed (the script installs it with
# apt-get when that works), else the median of repeated runs timed with date;
# Kestrin's peak resident memory comes from one further run under
# /usr/bin/time -f %M; fpc's runs are each timed by /usr/bin/time.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/bench-rel}
SIZES=${SIZES:-1000 10000 100000 1000000}
DENSE_SIZES=${DENSE_SIZES:-100000 1000000}
FPC_MAX=${FPC_MAX:-1000000}
FIGURES=${FIGURES:-/tmp/bench-figures.txt}

say() { echo "$@" >&2; }

# --- tools ------------------------------------------------------------------
if [ ! -x /usr/bin/time ]; then
  say "/usr/bin/time is needed (Debian package: time)"; exit 1
fi
if [ "${HYPERFINE:-1}" != 0 ] && ! command -v hyperfine >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1 \
   && [ "$(id -u)" = 0 ]; then
  say "installing hyperfine with apt-get"
  apt-get install -y -qq hyperfine >/dev/null 2>&1 \
    || { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq hyperfine >/dev/null 2>&1; } \
    || say "hyperfine not installed; timing with date instead"
fi
HAVE_HYPERFINE=0
command -v hyperfine >/dev/null 2>&1 && [ "${HYPERFINE:-1}" != 0 ] && HAVE_HYPERFINE=1
HAVE_FPC=0
command -v fpc >/dev/null 2>&1 && [ "$FPC_MAX" -gt 0 ] && HAVE_FPC=1

# --- compiler ---------------------------------------------------------------
say "building the release compiler in $BUILD"
CMAKE_ARGS=-DKESTRIN_TESTS=OFF "$SRC/scripts/build-release.sh" "$BUILD" >/dev/null
KESTRIN=$BUILD/kestrin
FLOOR_SIZES=${FLOOR_SIZES-100000 1000000}
PLAIN=$BUILD-plain/kestrin
if [ -n "$FLOOR_SIZES" ]; then
  say "building the plain release compiler in $BUILD-plain"
  cmake -S "$SRC" -B "$BUILD-plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF >/dev/null
  cmake --build "$BUILD-plain" --target kestrin >/dev/null
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
TOKENIZER=$WORK/tokenizer
[ -z "$FLOOR_SIZES" ] || g++ -O2 -o "$TOKENIZER" "$SRC/bench/tokenizer.cpp"

runs_for() {  # runs_for LINES KESTRIN|FPC
  local n=$1
  if [ "$2" = FPC ]; then
    if [ -n "${FPC_RUNS:-}" ]; then echo "$FPC_RUNS"
    elif [ "$n" -ge 1000000 ]; then echo 1
    elif [ "$n" -ge 100000 ]; then echo 3
    else echo 5; fi
  else
    if [ -n "${RUNS:-}" ]; then echo "$RUNS"
    elif [ "$n" -ge 1000000 ]; then echo 3
    elif [ "$n" -ge 100000 ]; then echo 10
    else echo 20; fi
  fi
}

# median_seconds RUNS COMMAND...: median and shortest wall time of RUNS runs,
# in seconds.
median_seconds() {
  local runs=$1; shift
  if [ "$HAVE_HYPERFINE" = 1 ]; then
    local warm=1
    [ "$runs" -le 1 ] && warm=0
    hyperfine -N --style none --warmup "$warm" --runs "$runs" \
      --export-json "$WORK/h.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1
    python3 -c 'import json,sys; r = json.load(open(sys.argv[1]))["results"][0]
print(r["median"], r["min"])' "$WORK/h.json"
  else
    local i t0 t1
    for ((i = 0; i < runs; i++)); do
      t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
      echo $(( t1 - t0 ))
    done | sort -n | awk '{ a[NR] = $1 } END {
      m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
      printf "%.6f %.6f\n", m / 1e9, a[1] / 1e9 }'
  fi
}

# peak_kb COMMAND...: peak resident set of one run, in KB.
peak_kb() {
  /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$WORK/rss"
}

# kestrin_ok FILE: the compile may report nothing but the target's limits,
# which the larger programs pass: 252 (routine numbers past 255), 253 (code
# past 32767 bytes), 254 (data past 32767 bytes).
kestrin_ok() {
  "$KESTRIN" "$1" >/dev/null
  local base=${1%%.*}
  if awk '/^\*\*\*\*/ { n = split($0, F, /[^0-9]+/)
                           for (i = 1; i <= n; i++) if (F[i] != "" && F[i] !~ /^25[234]$/) bad = 1 }
           END { exit !bad }' "$base.err" \
     || ! tail -n 1 "$base.err" | grep -q '^\(No errors\|Compiler errors\) in '; then
    say "$1 does not compile cleanly:"; head -n 20 "$base.err" >&2; exit 1
  fi
}

# fpc_figures RUNS FILE: median wall time in seconds and largest peak resident
# set in KB of RUNS fpc runs, each timed by /usr/bin/time (its 10 ms steps are
# fine at fpc's speed, and no run is spent on the memory figure alone); or
# "rejected -" when fpc does not compile the program.
fpc_figures() {
  local runs=$1 f=$2 i
  for ((i = 0; i < runs; i++)); do
    if /usr/bin/time -f '%e %M' -o "$WORK/fpctime" fpc -O- -Cn "$f" >"$WORK/fpc.log" 2>&1 \
       && grep -q 'lines compiled' "$WORK/fpc.log"; then
      tail -n 1 "$WORK/fpctime"
    else
      echo rejected 0
    fi
  done >"$WORK/fpcruns"
  if grep -q rejected "$WORK/fpcruns"; then echo "rejected -"; return; fi
  sort -n "$WORK/fpcruns" | awk '{ t[NR] = $1; if ($2 > m) m = $2 } END {
    printf "%s %d\n", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2, m }'
}

# --- programs ---------------------------------------------------------------
say "generating programs in $WORK"
for N in $SIZES; do
  python3 "$SRC/bench/genprog.py" "$N" -o "W$N.PAS"
  python3 "$SRC/bench/genprog.py" "$N" --fpc -o "F$N.PAS"
done
for N in $DENSE_SIZES; do
  python3 "$SRC/bench/genprog.py" "$N" --dense -o "D$N.PAS"
done
python3 "$SRC/bench/genprog.py" 100000 --fixups -o FIX100000.PAS

# --- measurements -----------------------------------------------------------
ROWS=$WORK/rows
: >"$ROWS"
measure() {  # measure LABEL FILE WITH_FPC
  local label=$1 f=$2 withfpc=$3
  local lines bytes runs t tmin kb p2 ft fkb
  lines=$(wc -l <"$f"); bytes=$(wc -c <"$f")
  kestrin_ok "$f"
  p2=$(grep -c '^P2' "${f%%.*}.obp" || true)
  runs=$(runs_for "$lines" KESTRIN)
  say "  $label $lines lines: kestrin, $runs runs"
  read -r t tmin < <(median_seconds "$runs" "$KESTRIN" "$f")
  kb=$(peak_kb "$KESTRIN" "$f")
  ft=-; fkb=-
  if [ "$withfpc" = 1 ] && [ "$HAVE_FPC" = 1 ] && [ "$lines" -le "$FPC_MAX" ]; then
    runs=$(runs_for "$lines" FPC)
    say "  $label $lines lines: fpc, $runs runs"
    read -r ft fkb < <(fpc_figures "$runs" "$f")
    if [ "$ft" = rejected ]; then
      say "  fpc rejects $f:"; grep -E 'Error|Fatal' "$WORK/fpc.log" | head -n 5 >&2
    fi
  fi
  echo "$label $lines $bytes $t $tmin $kb $p2 $ft $fkb" >>"$ROWS"
}

# floor FILE: rounds of the tokenizer, the profile-feedback compiler and
# the plain build in turn, each run timed with date; prints the median time
# of each, the median ratios of the two compilers to the tokenizer within a
# round, and the peak resident memory of each in KB.
floor() {
  local f=$1 lines runs i t0 t1 t2 t3
  lines=$(wc -l <"$f")
  runs=${FLOOR_RUNS:-$([ "$lines" -ge 1000000 ] && echo 5 || echo 20)}
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N); "$TOKENIZER" "$f" >/dev/null
    t1=$(date +%s%N); "$KESTRIN" "$f" >/dev/null
    t2=$(date +%s%N); "$PLAIN" "$f" >/dev/null
    t3=$(date +%s%N)
    echo $(( t1 - t0 )) $(( t2 - t1 )) $(( t3 - t2 ))
  done >"$WORK/floorruns"
  python3 - "$WORK/floorruns" <<'EOF'
import statistics, sys
r = [list(map(int, l.split())) for l in open(sys.argv[1])]
m = lambda xs: statistics.median(xs) / 1e9
print(m([a for a, b, c in r]), m([b for a, b, c in r]), m([c for a, b, c in r]),
      statistics.median([b / a for a, b, c in r]), statistics.median([c / a for a, b, c in r]))
EOF
  echo "$(peak_kb "$TOKENIZER" "$f") $(peak_kb "$KESTRIN" "$f") $(peak_kb "$PLAIN" "$f")"
}

say "measuring"
FLOORROWS=$WORK/floorrows
: >"$FLOORROWS"
for N in $FLOOR_SIZES; do
  [ -f "W$N.PAS" ] || python3 "$SRC/bench/genprog.py" "$N" -o "W$N.PAS"
  say "  floor $N lines: tokenizer, profile-feedback and plain compiler in turn"
  echo "$N $(floor "W$N.PAS" | tr '\n' ' ')" >>"$FLOORROWS"
done
for N in $SIZES; do measure "whole" "W$N.PAS" 0; done
for N in $SIZES; do measure "fpc-subset" "F$N.PAS" 1; done
for N in $DENSE_SIZES; do measure "dense" "D$N.PAS" 0; done
measure "fixups" FIX100000.PAS 0

# --- report -----------------------------------------------------------------
{
  echo "Kestrin compile benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit $(git -C "$SRC" rev-parse --short HEAD 2>/dev/null || echo unknown)," \
       "$(getconf _NPROCESSORS_ONLN) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')," \
       "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "$HAVE_HYPERFINE" = 1 ]; then echo "timing: $(hyperfine --version), median"
  else echo "timing: date, median"; fi
  [ "$HAVE_FPC" = 1 ] && echo "fpc: $(fpc -iV) with -O- -Cn"
  echo
  python3 - "$ROWS" "$FLOORROWS" <<'EOF'
import sys
rows = [l.split() for l in open(sys.argv[1])]
floor = [l.split() for l in open(sys.argv[2])]
print("%-10s %8s %9s %8s %8s %10s %6s %7s %7s %9s %8s %6s" % (
    "program", "lines", "bytes", "ms", "min ms", "lines/s", "MB/s", "RSS MB", "P2",
    "fpc ms", "fpc MB", "x fpc"))
res = {}
for label, lines, size, t, tmin, kb, p2, ft, fkb in rows:
    lines, size, t, tmin, kb = int(lines), int(size), float(t), float(tmin), int(kb)
    res[(label, lines)] = (t, kb, ft)
    fcol = ("%9.0f %8.1f %6.0f" % (float(ft) * 1e3, int(fkb) / 1024, float(ft) / t)
            if ft not in ("-", "rejected") else "%9s %8s %6s" % (ft, "-", "-"))
    print("%-10s %8d %9d %8.1f %8.1f %10.0f %6.1f %7.1f %7s %s" % (
        label, lines, size, t * 1e3, tmin * 1e3, lines / t, size / t / 1e6, kb / 1024, p2, fcol))
print()
def target(text, ok):
    print("%-4s %s" % ("MET" if ok else "NOT", text))
for label in ("whole", "fpc-subset", "dense"):
    if (label, 100000) in res:
        t, kb, ft = res[(label, 100000)]
        target("%s, 100,000 lines under 50 ms including the files: %.1f ms (%.2f million lines/s)"
               % (label, t * 1e3, 0.1 / t), t < 0.050)
        target("%s, peak RSS under 20 MB at 100,000 lines: %.1f MB" % (label, kb / 1024), kb < 20 * 1024)
        if (label, 1000000) in res:
            t1 = res[(label, 1000000)][0]
            target("%s, 1,000,000 lines at most 11x the 100,000-line time: %.1fx" % (label, t1 / t),
                   t1 <= 11 * t)
        if ft not in ("-", "rejected"):
            target("%s, at least 40x faster than fpc at 100,000 lines: %.0fx" % (label, float(ft) / t),
                   float(ft) >= 40 * t)
if floor:
    print()
    print("Floor: the naive tokenizer (bench/tokenizer.cpp, g++ -O2) on the whole programs, in turn")
    print("with the profile-feedback build (pgo) and the plain release build (plain); medians,")
    print("ratios per round:")
    print("%8s %9s %8s %6s %9s %6s %8s %7s %8s" % (
        "lines", "token ms", "pgo ms", "x tok", "plain ms", "x tok", "token MB", "pgo MB", "plain MB"))
    for n, tt, tp, tq, rp, rq, kt, kp, kq in floor:
        print("%8d %9.1f %8.1f %6.2f %9.1f %6.2f %8.1f %7.1f %8.1f" % (
            int(n), float(tt) * 1e3, float(tp) * 1e3, float(rp), float(tq) * 1e3, float(rq),
            int(kt) / 1024, int(kp) / 1024, int(kq) / 1024))
    print()
    for n, tt, tp, tq, rp, rq, kt, kp, kq in floor:
        if int(n) == 100000:
            target("100,000 lines no slower than the tokenizer: pgo %.2fx, plain %.2fx"
                   % (float(rp), float(rq)), float(rp) <= 1 and float(rq) <= 1)
        if int(n) == 1000000:
            target("peak RSS under 12 MB at 1,000,000 lines: pgo %.1f MB, plain %.1f MB"
                   % (int(kp) / 1024, int(kq) / 1024), int(kp) < 12 * 1024 and int(kq) < 12 * 1024)
EOF
} | tee "$FIGURES.new"

if [ "${SORTED:-1}" != 0 ] && [ -x "$SRC/bench/sorted_names.sh" ]; then
  echo | tee -a "$FIGURES.new"
  echo "bench/sorted_names.sh (best of 3):" | tee -a "$FIGURES.new"
  "$SRC/bench/sorted_names.sh" "$BUILD" | tee -a "$FIGURES.new"
fi
mv "$FIGURES.new" "$FIGURES"
say "report written to $FIGURES"
