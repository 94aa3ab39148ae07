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
#
# The profile is recorded again only when something it depends on changed
# since it was recorded (the compiler's sources and build files, the
# training programs and their generator, the C++ compiler, CMAKE_ARGS);
# otherwise the build is brought up to date with the recorded profile.
# KESTRIN_REPROFILE=1 records it again in any case.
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

# What the profile was recorded from.
stamp() {
  (
    cd "$SRC"
    find src CMakeLists.txt CMakePresets.json bench/genprog.py examples tests/programs \
      -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.txt' -o -name '*.json' \
      -o -name '*.py' -o -name '*.PAS' \) | LC_ALL=C sort | xargs sha256sum
    "${CXX:-c++}" --version | head -n 1
    echo "${extra[*]}"
  ) | sha256sum | cut -d' ' -f1
}
STAMP=$(stamp)
if [ "${KESTRIN_REPROFILE:-0}" != 1 ] && [ -f "$DIR/profile/STAMP" ] &&
  [ "$(cat "$DIR/profile/STAMP")" = "$STAMP" ] &&
  grep -q '^KESTRIN_PROFILE:STRING=USE$' "$DIR/CMakeCache.txt" 2>/dev/null; then
  echo "build-release: profile of $DIR is up to date; bringing the build up to date"
  cmake --build "$DIR" -j"$jobs"
  exit 0
fi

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
echo "$STAMP" >"$DIR/profile/STAMP"
