#!/usr/bin/env bash
# Installs the npm packages that check the editor files (editors/tests),
# as package-lock.json pins them. Without npm it says so and installs
# nothing; the check is then skipped. Quick and silent when they are there.
set -euo pipefail
cd "$(dirname "$0")/../editors/tests"

if ! command -v npm >/dev/null 2>&1; then
  echo "install-editor-deps: npm not found; the TextMate grammar check will be skipped" >&2
  exit 0
fi
if cmp -s package-lock.json node_modules/.kestrin-lock 2>/dev/null; then
  exit 0
fi
echo "install-editor-deps: installing the npm packages of editors/tests"
# The check is optional: when the registry cannot be reached it is skipped,
# and nothing else fails for it.
if npm ci --no-audit --no-fund --loglevel=error; then
  cp package-lock.json node_modules/.kestrin-lock
else
  echo "install-editor-deps: npm ci failed; the TextMate grammar check will be skipped" >&2
fi
