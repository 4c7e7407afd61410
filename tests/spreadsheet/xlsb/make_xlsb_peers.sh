#!/bin/sh
# Installs the npm "xlsx" package (SheetJS) into NPM_DIR when missing and has
# it write the binary workbooks of the tests into OUT_DIR.
# Usage: make_xlsb_peers.sh NPM_DIR OUT_DIR
set -e
npm_dir=$1
out_dir=$2
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node and npm are needed to write the test workbooks (scripts/setup.sh installs nodejs and npm)" >&2
  exit 1
fi
if [ ! -f "$npm_dir/node_modules/xlsx/package.json" ]; then
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --loglevel=error xlsx@0.18 >&2
fi
rm -rf "$out_dir"
NODE_PATH="$npm_dir/node_modules" node "$(dirname "$0")/xlsb_peers.js" "$out_dir"
