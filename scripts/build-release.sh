#!/usr/bin/env bash
# Builds the release compiler with profile feedback: first a build that
# records where the compiler spends its time, which compiles a set of
# training programs, then the final build, optimised for what was recorded.
# Every other target of the tree is built too, in the final configuration.
#
#   scripts/build-release.sh [BUILD_DIR]
#
# Without BUILD_DIR the build is the preset "release" (build/release). Any
# further CMake settings can be given in CMAKE_ARGS. Needs python3, which
# generates the training programs.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
read -r -a extra <<<"${CMAKE_ARGS:-}"

configure() {  # configure PROFILE
  if [ -z "$BUILD" ]; then
    (cd "$SRC" && cmake --preset release -DKESTRIN_PROFILE="$1" "${extra[@]}" >/dev/null)
  else
    cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_PROFILE="$1" \
      "${extra[@]}" >/dev/null
  fi
}

BUILD=${1:-}
DIR=${BUILD:-$SRC/build/release}

echo "build-release: recording build in $DIR"
configure GENERATE
rm -rf "$DIR/profile"
cmake --build "$DIR" -j"$jobs" --target kestrin

echo "build-release: compiling the training programs"
train=$(mktemp -d)
trap 'rm -rf "$train"' EXIT
python3 "$SRC/bench/genprog.py" 40000 -o "$train/WHOLE.PAS"
python3 "$SRC/bench/genprog.py" 10000 --dense -o "$train/DENSE.PAS"
python3 "$SRC/bench/genprog.py" 20000 --fixups -o "$train/FIXUPS.PAS"
cp "$SRC"/examples/*.PAS "$SRC"/tests/programs/*.PAS "$train/"
for f in "$train"/*.PAS; do
  (cd "$train" && "$DIR/kestrin" "$(basename "$f")" >/dev/null)
done

echo "build-release: final build"
configure USE
cmake --build "$DIR" -j"$jobs"
