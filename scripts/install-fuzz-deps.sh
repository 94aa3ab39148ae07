#!/usr/bin/env bash
# Installs what fuzzing Kestrin needs on Debian 12: clang with libFuzzer
# and the sanitizer runtimes, and llvm-symbolizer for readable reports.
# Quick and silent when everything is already there.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-14-dev llvm-14 cmake ninja-build
