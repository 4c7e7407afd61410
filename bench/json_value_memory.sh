#!/usr/bin/env bash
# Benchmark: peak memory and time of parsing one JSON document of about 50 MB
# (records with repeated member names and values) into a value tree, for the
# working tree and, when given, for another revision built the same way.
# Usage: bench/json_value_memory.sh [revision]   (e.g. main; RECORDS=n, default 215000)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/json-value-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
records="${RECORDS:-215000}"

build() {  # build <source root> <binary>
  local root="$1"
  g++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$root" $(pkg-config --cflags Qt6Core) \
    "$root"/common/src/base/*.cpp "$root"/common/src/json/*.cpp "$here/bench/json_value_bench.cpp" \
    -o "$2" $(pkg-config --libs Qt6Core)
}

python3 "$here/bench/gen_json.py" "$work/data.json" "$records" document
echo "Input: $(du -h "$work/data.json" | cut -f1), $records records"

build "$here" "$work/this"
runs=("this:$work/this")
if [ -n "${1:-}" ]; then
  mkdir "$work/src"
  git -C "$here" archive "$1" common/src | tar -x -C "$work/src"
  build "$work/src" "$work/base"
  runs+=("$1:$work/base")
fi
for run in "${runs[@]}"; do
  name="${run%%:*}"
  exe="${run#*:}"
  /usr/bin/time -v "$exe" "$work/data.json" 2>"$work/time.txt"
  echo "$name: peak $(awk -F': ' '/Maximum resident/ {printf "%.0f MB", $2 / 1024}' "$work/time.txt")"
done
