#!/bin/sh
# Has the npm "xlsx" package (SheetJS, installed by scripts/install-test-peers.sh)
# write the binary workbooks of the tests into OUT_DIR.
# Usage: make_xlsb_peers.sh OUT_DIR
set -e
out_dir=$1
peers="$(dirname "$0")/../../support/peers.py"
modules="$(/usr/bin/python3 "$peers" node-modules)"
rm -rf "$out_dir"
NODE_PATH="$modules" node "$(dirname "$0")/xlsb_peers.js" "$out_dir"
