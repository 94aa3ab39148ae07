#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a bounded time.
#   fuzz/run.sh [SECONDS [WORKERS [TARGET...]]]
# SECONDS per target (default 30), WORKERS parallel fuzzing processes
# (default: half the cores). The inputs found go to build/fuzz/corpus/,
# which starts from the seeds in fuzz/corpus/; the tracked seeds are never
# written. Only crashes, sanitizer reports and leaks fail the run: a slow
# machine may hit timeouts or the memory limit, which are reported but
# not counted. Crashing inputs are kept in build/fuzz/artifacts/.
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

failed=0
for target in "${targets[@]}"; do
  case "$target" in
    source) exe=fuzz_source; maxlen=8192 ;;
    program) exe=fuzz_program; maxlen=4096 ;;
    objfile) exe=fuzz_objfile_reader; maxlen=8192 ;;
    run) exe=fuzz_run; maxlen=16384 ;;
    diagnostics) exe=fuzz_diagnostics; maxlen=8192 ;;
    lsp) exe=fuzz_lsp_reader; maxlen=16384 ;;
    map) exe=fuzz_map; maxlen=8192 ;;
    dbg) exe=fuzz_dbg; maxlen=4096 ;;
    *) echo "fuzz: unknown target $target" >&2; exit 2 ;;
  esac
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  log="$build/$target.log"
  echo "=== fuzz $target: ${seconds}s, $workers workers"
  status=0
  (cd "$build" && "./$exe" -fork="$workers" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -max_len="$maxlen" -print_final_stats=1 \
      -artifact_prefix="artifacts/$target/" \
      "corpus/$target" "../../fuzz/corpus/$target") >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  crashes=$(find "$artifacts" -name 'crash-*' -o -name 'leak-*' | wc -l)
  others=$(find "$artifacts" -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' | wc -l)
  [ "$others" -eq 0 ] || echo "fuzz $target: $others timeouts or memory outs (not counted), see $artifacts"
  if [ "$crashes" -gt 0 ] || { [ "$status" -ne 0 ] && grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error' "$log"; }; then
    echo "fuzz $target: FAILED, see $log and $artifacts" >&2
    grep -m5 -E 'ERROR|runtime error|kestrin fuzz' "$log" >&2 || true
    failed=1
  fi
done
exit "$failed"
