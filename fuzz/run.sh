#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a bounded time.
#   fuzz/run.sh [SECONDS [WORKERS [TARGET...]]]
# SECONDS per target (default 30), WORKERS parallel fuzzing processes
# (default: half the cores). The inputs found go to build/fuzz/corpus/,
# which starts from the seeds in fuzz/corpus/; the tracked seeds are never
# written. Only crashes, sanitizer reports and leaks fail the run: a slow
# machine may hit timeouts or the memory limit, which are reported but
# not counted. Crashing inputs are kept in build/fuzz/artifacts/.
#
# For a long campaign, FUZZ_AT_ONCE=1 runs all the targets at the same
# time (each with WORKERS processes, at the lowest priority, so that a
# shared machine stays usable) and lets every target go on after a crash
# so that one finding does not end its search:
#   FUZZ_AT_ONCE=1 fuzz/run.sh 1800 2
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
workers=${2:-$(( ($(nproc) + 1) / 2 ))}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(source program objfile run diagnostics lsp map dbg)

build=build/fuzz
mkdir -p "$build"
if ! { cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "fuzz: building the targets failed" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

at_once=${FUZZ_AT_ONCE:-0}
# At once, many processes share the memory.
extra=(-rss_limit_mb=4096)
[ "$at_once" = 1 ] && extra=(-rss_limit_mb=1024 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)

# The executable and the longest input of TARGET.
settarget() {
  case "$1" in
    source) exe=fuzz_source; maxlen=8192 ;;
    program) exe=fuzz_program; maxlen=4096 ;;
    objfile) exe=fuzz_objfile_reader; maxlen=8192 ;;
    run) exe=fuzz_run; maxlen=16384 ;;
    diagnostics) exe=fuzz_diagnostics; maxlen=8192 ;;
    lsp) exe=fuzz_lsp_reader; maxlen=16384 ;;
    map) exe=fuzz_map; maxlen=8192 ;;
    dbg) exe=fuzz_dbg; maxlen=4096 ;;
    *) echo "fuzz: unknown target $1" >&2; exit 2 ;;
  esac
}
for target in "${targets[@]}"; do settarget "$target"; done

# Starts one target's fuzzer; its output goes to build/fuzz/TARGET.log.
start() {
  local target=$1 exe maxlen
  settarget "$target"
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  local nice=()
  [ "$at_once" = 1 ] && nice=(nice -n 19)
  (cd "$build" && "${nice[@]}" "./$exe" -fork="$workers" -max_total_time="$seconds" -timeout=10 \
      -max_len="$maxlen" -print_final_stats=1 "${extra[@]}" \
      -artifact_prefix="artifacts/$target/" \
      "corpus/$target" "../../fuzz/corpus/$target") >"$build/$target.log" 2>&1
}

# Reports one finished target; STATUS is its fuzzer's exit status.
report() {
  local target=$1 status=$2 log="$build/$1.log" artifacts="$build/artifacts/$1"
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  local crashes others
  crashes=$(find "$artifacts" -name 'crash-*' -o -name 'leak-*' | wc -l)
  others=$(find "$artifacts" -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' | wc -l)
  [ "$others" -eq 0 ] || echo "fuzz $target: $others timeouts or memory outs (not counted), see $artifacts"
  if [ "$crashes" -gt 0 ] || { [ "$status" -ne 0 ] && grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error' "$log"; }; then
    echo "fuzz $target: FAILED, see $log and $artifacts" >&2
    grep -m5 -E 'ERROR|runtime error|kestrin fuzz' "$log" >&2 || true
    failed=1
  fi
}

failed=0
if [ "$at_once" = 1 ]; then
  echo "=== fuzz ${targets[*]} at once: ${seconds}s, $workers workers each"
  pids=()
  for target in "${targets[@]}"; do
    start "$target" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    echo "=== fuzz ${targets[$i]}"
    report "${targets[$i]}" "$status"
  done
else
  for target in "${targets[@]}"; do
    echo "=== fuzz $target: ${seconds}s, $workers workers"
    status=0
    start "$target" || status=$?
    report "$target" "$status"
  done
fi
exit "$failed"
