#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, then the release
# build and its tests, then the build with address and undefined-behaviour
# sanitizers and its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

scripts/install-deps.sh

for preset in release asan-ubsan; do
  echo "=== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" --output-on-failure -j"$jobs"
done
