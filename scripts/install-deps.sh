#!/usr/bin/env bash
# Installs what building and testing Kestrin needs on Debian 12, the
# playground's tools included (scripts/install-web-deps.sh), or the
# packages named as arguments. Quick and silent when everything is already
# there; apt-get runs only for packages that are missing. Without arguments
# it also installs the npm packages of the editor checks.
set -euo pipefail

PACKAGES=(g++ make cmake ninja-build libgtest-dev googletest python3 nlohmann-json3-dev
          libedit-dev neovim)
if [ "$#" -gt 0 ]; then
  PACKAGES=("$@")
else
  "$(dirname "$0")/install-web-deps.sh"
fi

# npm itself is not installed here; without it the editor checks are skipped.
[ "$#" -gt 0 ] || "$(dirname "$0")/install-editor-deps.sh"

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
  echo "install-deps: missing ${missing[*]}; run as root or install sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
