#!/usr/bin/env bash
# Installs what fuzzing Kestrin needs on Debian 12: clang with libFuzzer
# and the sanitizer runtimes, and llvm-symbolizer for readable reports.
# Quick and silent when everything is already there.
set -euo pipefail

PACKAGES=(clang libclang-rt-14-dev llvm-14 cmake ninja-build)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg -s "$pkg" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-fuzz-deps: missing ${missing[*]}; run as root or install sudo" >&2
  exit 1
fi

echo "install-fuzz-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
