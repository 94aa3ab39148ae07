#!/usr/bin/env bash
# Installs what the playground (web/) needs on Debian 12: Emscripten for the
# WebAssembly build, node and npm for bundling the page and running its
# tests, Chromium for the browser test, and nlohmann-json. The npm packages
# themselves come with the build (npm ci from web/package-lock.json).
# Quick and silent when everything is already there.
set -euo pipefail
here=$(dirname "$0")
packages=(emscripten chromium nlohmann-json3-dev)
# A node from elsewhere (with its own npm) serves as well as Debian's.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
exec "$here/install-deps.sh" "${packages[@]}"
