#!/usr/bin/env bash
# Builds the playground (the preset wasm: the compiler and interpreter as
# WebAssembly, and the page in build/wasm/site) and serves it on
# http://127.0.0.1:PORT/ until interrupted. Installs what the build needs
# first (scripts/install-web-deps.sh).
#
#   scripts/playground.sh [--port N]     (default 8000)
set -euo pipefail
cd "$(dirname "$0")/.."

port=8000
while [ "$#" -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "playground: unknown argument $1 (usage: scripts/playground.sh [--port N])" >&2; exit 2 ;;
  esac
done
case "$port" in
  ''|*[!0-9]*) echo "playground: --port needs a number, not '$port'" >&2; exit 2 ;;
esac

scripts/install-web-deps.sh
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j"$(nproc)"
exec node web/serve.mjs build/wasm/site "$port"
