#!/bin/sh
# Runs the grammar check; exits 77 (skipped) when node or the npm packages
# are missing: scripts/install-editor-deps.sh installs them where npm is.
cd "$(dirname "$0")" || exit 1
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed, so the TextMate grammar is not checked"
  exit 77
fi
if [ ! -d node_modules/vscode-textmate ] || [ ! -d node_modules/vscode-oniguruma ]; then
  echo "skipped: vscode-textmate and vscode-oniguruma are not installed; run scripts/install-editor-deps.sh"
  exit 77
fi
exec node grammar-test.js
