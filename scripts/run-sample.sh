#!/usr/bin/env bash
# Builds Quorlane and runs its main job: the sample session in samples/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF
exe="$here/build/release/app/quorlane"
if [ -f "$here/samples/sample.qlx" ]; then
  out="$here/build/sample-output"
  rm -rf "$out" && mkdir -p "$out"
  cp -r "$here/samples/." "$out/"
  set +e
  (cd "$out" && "$exe" session="$out/sample.qlx" logfile="$out/sample.log")
  status=$?
  set -e
  echo "Log: $out/sample.log"
  echo "Output folder: $out"
  exit $status
else
  exec "$exe"
fi
