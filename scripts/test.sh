#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, then the release
# build (with profile feedback, as scripts/build-release.sh makes it) and its
# tests, then the build with address and undefined-behaviour sanitizers and
# its tests, then the playground's WebAssembly build and its tests under
# node and headless Chromium (skipped, with the reason, where Emscripten or
# node is missing). Builds that are up to date are reused: the profile is
# recorded again only when the compiler changed since
# (scripts/build-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

scripts/install-deps.sh

echo "=== release"
scripts/build-release.sh
ctest --preset release --output-on-failure -j"$jobs"

echo "=== asan-ubsan"
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan -j"$jobs"
ctest --preset asan-ubsan --output-on-failure -j"$jobs"

echo "=== wasm"
if command -v emcc >/dev/null 2>&1 && command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  cmake --preset wasm
  cmake --build --preset wasm -j"$jobs"
  ctest --preset wasm --output-on-failure
else
  echo "wasm: the playground's build and tests skipped: they need emcc, node and npm (scripts/install-web-deps.sh)"
fi
